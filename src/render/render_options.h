#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zelmor {

class TGLBaseSceneObject;
class TGLLightSource;

// A point light in world coordinates.
struct RenderLight {
  glm::vec3 position{0};
  glm::vec4 diffuse{1, 1, 1, 1};
  glm::vec4 ambient{0, 0, 0, 1};
};

struct RenderOptions {
  std::uint32_t backgroundColor = 0xFF0000;  // 0x00BBGGRR, blue
  bool fog = false;                          // linear fog in the background colour
  float fogStart = 100;
  float fogEnd = 1000;
  bool showGrid = true;  // grids are drawn when this is set and they are visible
  // Global ambient light, as OpenGL's default light model.
  glm::vec4 sceneAmbient{0.2f, 0.2f, 0.2f, 1.0f};
  std::vector<RenderLight> lights;  // at most kMaxLights are used
  static constexpr int kMaxLights = 4;
};

// 0x00BBGGRR as RGBA floats with alpha 1.
glm::vec4 ColorFromBgr(std::uint32_t bgr);

RenderLight LightOf(const TGLLightSource& light);
// The shining lights of the visible part of a tree, at their absolute positions, in tree order.
std::vector<RenderLight> CollectLights(const TGLBaseSceneObject& root);

}  // namespace zelmor
