/*
 * Shared test base for rendering: one offscreen context, picture loader and renderer live for the
 * whole suite, Draw renders into the per-test pixels_ buffer, and At and AtWorld read pixels back
 * by picture or world position. The renderer holds the loader's raw pointer, so setup builds the
 * loader first and teardown destroys the renderer first, with the context made current again.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <glm/vec3.hpp>

#include "render/image.h"
#include "render/offscreen_context.h"
#include "render/render_options.h"
#include "render/renderer.h"
#include "scene/camera.h"

namespace zelmor::test {

struct Pixel {
  int r, g, b, a;
};

// Pictures handed out by name, as the user interface's loader would decode them.
class MapImageLoader : public ImageLoader {
 public:
  std::map<std::string, RgbaImage> images;
  // Counts every call, misses included, so a test can check how often a picture was asked for.
  int loads = 0;
  std::optional<RgbaImage> Load(const std::filesystem::path& path) override {
    ++loads;
    auto it = images.find(path.string());
    if (it == images.end()) return std::nullopt;
    return it->second;
  }
};

// One surfaceless context and renderer for a whole test program: making contexts is slow.
class RenderTest : public ::testing::Test {
 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 150;

 protected:
  static void SetUpTestSuite() {
    context_ = std::make_unique<OffscreenContext>(kWidth, kHeight);
    loader_ = std::make_unique<MapImageLoader>();
    renderer_ = std::make_unique<Renderer>(loader_.get());
  }
  static void TearDownTestSuite() {
    context_->MakeCurrent();
    renderer_.reset();
    loader_.reset();
    context_.reset();
  }

  void Draw(const TGLBaseSceneObject& root, const TGLCamera& camera, const RenderOptions& options) {
    pixels_ = context_->RenderToImage(*renderer_, root, camera, options);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  Pixel At(int x, int y) const {
    // Four bytes per pixel in rows of kWidth; with no bounds check x must be in [0, 200) and y in
    // [0, 150). At(1, 2) reads from byte (2 * 200 + 1) * 4 = 1604.
    const auto i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
  }
  // The pixel a world point falls on.
  Pixel AtWorld(const TGLCamera& camera, const glm::vec3& p) const {
    glm::vec4 clip =
        camera.ProjectionMatrix(kWidth, kHeight) * camera.ViewMatrix() * glm::vec4(p, 1.0f);
    const float x = (clip.x / clip.w * 0.5f + 0.5f) * kWidth;
    // Row 0 is the top, so y is flipped: normalised (0, 0) lands on pixel (100, 75), and the casts
    // truncate.
    const float y = (0.5f - clip.y / clip.w * 0.5f) * kHeight;
    return At(static_cast<int>(x), static_cast<int>(y));
  }

  static std::unique_ptr<OffscreenContext> context_;
  static std::unique_ptr<MapImageLoader> loader_;
  static std::unique_ptr<Renderer> renderer_;
  std::vector<std::uint8_t> pixels_;
};

inline std::unique_ptr<OffscreenContext> RenderTest::context_;
inline std::unique_ptr<MapImageLoader> RenderTest::loader_;
inline std::unique_ptr<Renderer> RenderTest::renderer_;

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

}  // namespace zelmor::test
