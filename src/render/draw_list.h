#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "scene/material.h"
#include "scene/mesh_data.h"

namespace zelmor {

class TGLBaseSceneObject;

// What one drawn object hands to the instance buffer: its absolute matrix and its colours.
struct InstanceData {
  glm::mat4 model{1.0f};
  glm::vec4 diffuse{0};
  glm::vec4 ambient{0};
  glm::vec4 emission{0};
};

struct LineVertex {
  glm::vec3 position{0};
  glm::vec4 color{0};
};

// A picture as the renderer uploads it: the file and how its alpha is made.
struct TextureRequest {
  std::string path;
  TTextureImageAlpha alpha = TTextureImageAlpha::tiaDefault;
  friend bool operator==(const TextureRequest&, const TextureRequest&) = default;
};

enum class TextureMapping : std::uint8_t { Box, Spherical };

// Objects that draw alike: one instanced draw call each.
struct SurfaceKey {
  const ShapeMesh* mesh = nullptr;
  int texture = -1;  // index into DrawList::textures, -1 untextured
  TTextureMode textureMode = TTextureMode::tmDecal;
  TextureMapping mapping = TextureMapping::Box;
  TBlendingMode blending = TBlendingMode::bmOpaque;
  friend bool operator==(const SurfaceKey&, const SurfaceKey&) = default;
};

struct SurfaceKeyHash {
  std::size_t operator()(const SurfaceKey& k) const noexcept;
};

struct SurfaceBatch {
  SurfaceKey key;
  std::shared_ptr<const ShapeMesh> mesh;  // keeps the shape alive while the frame draws
  std::vector<InstanceData> instances;
};

// The scene flattened for one frame. Opaque objects are grouped by shape and look; blended
// objects come back to front, consecutive equal ones grouped; lines are pairs of vertices.
class DrawList {
 public:
  std::vector<SurfaceBatch> opaque;
  std::vector<SurfaceBatch> blended;
  std::vector<TextureRequest> textures;
  std::vector<LineVertex> lines;

  // Flattens the visible part of the tree under root. view is the camera's view matrix (for the
  // back-to-front order); grids draw only when showGrid is set.
  void Collect(const TGLBaseSceneObject& root, const glm::mat4& view, bool showGrid);

  std::size_t InstanceCount() const;

 private:
  struct BlendedItem {
    float depth;
    SurfaceKey key;
    std::shared_ptr<const ShapeMesh> mesh;
    InstanceData instance;
  };

  struct Level {
    const TGLBaseSceneObject* object;
    glm::mat4 matrix;
    std::size_t next;  // child visited next
  };
  static constexpr std::size_t kGrowAtOnceFrom = 1024;

  void Visit(const TGLBaseSceneObject& object, const glm::mat4& parentMatrix);
  // Objects under the root not visited yet in this collection, at most (counted at first need).
  std::size_t ObjectsLeft();
  void AddSurface(const TGLBaseSceneObject& object, const glm::mat4& matrix);
  int TextureIndex(const TGLTexture& texture);
  void FinishOpaque();
  void FinishBlended();

  glm::mat4 view_{1.0f};
  bool showGrid_ = true;
  std::unordered_map<SurfaceKey, std::size_t, SurfaceKeyHash> opaqueIndex_;
  std::size_t lastOpaque_ = 0;
  bool haveLast_ = false;
  std::vector<BlendedItem> blendedItems_;
  std::vector<Level> levels_;
  const TGLBaseSceneObject* root_ = nullptr;
  std::size_t visited_ = 0;
  std::size_t objects_ = 0;  // 0: not counted in this collection
};

// Grid lines of the parts drawn: for every axis of Parts, lines along it at every sample
// combination of the other axes of Parts (axes outside Parts stay at 0). Own coordinates.
class TGLXYZGrid;
void AppendGridLines(const TGLXYZGrid& grid, const glm::mat4& matrix, std::vector<LineVertex>& out);

}  // namespace zelmor
