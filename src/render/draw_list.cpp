/*
 * Flattens a scene tree into the drawing lists of one frame. Collect walks the tree depth-first,
 * using levels_ as an explicit stack; Visit computes each object's absolute matrix, adds grid and
 * axis lines, and hands drawable objects to AddSurface. Opaque surfaces join batches keyed by
 * SurfaceKey through opaqueIndex_, with a shortcut to the batch used last; blended surfaces are
 * held with their depth and grouped back to front by FinishBlended. Each Collect refills every
 * list, and the opaque batches keep their vectors from one frame to the next.
 */
#include "render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "scene/camera.h"
#include "scene/drawn_material.h"
#include "scene/free_form.h"
#include "scene/primitives.h"
#include "scene/scene_helpers.h"

namespace zelmor {

namespace {

// A grid axis with more samples than this is cut short: hostile files must not stall drawing.
constexpr int kMaxGridSamples = 2000;

// The static default gives a reference that outlives the call whenever DrawnMaterial finds no
// material.
const TGLMaterial& MaterialOf(const TGLBaseSceneObject& object) {
  static const TGLMaterial kDefault;
  const TGLMaterial* material = DrawnMaterial(object);
  return material ? *material : kDefault;
}

// A non-finite bound or step gives no samples, and AppendGridLines skips that axis; a step of zero
// or less, or Max below Min, gives only Min. Otherwise it yields Min, Min+Step and so on up to
// Max, with a tolerance of a ten-thousandth of a step so rounding keeps the last sample: Min 0,
// Max 1, Step 0.25 gives 0, 0.25, 0.5, 0.75 and 1.
std::vector<float> Samples(const TGLSamplingScale& scale) {
  std::vector<float> values;
  if (!std::isfinite(scale.Min) || !std::isfinite(scale.Max) || !std::isfinite(scale.Step))
    return values;
  if (scale.Step <= 0 || scale.Max < scale.Min) {
    values.push_back(scale.Min);
    return values;
  }
  for (int i = 0; i < kMaxGridSamples; ++i) {
    float v = scale.Min + static_cast<float>(i) * scale.Step;
    if (v > scale.Max + scale.Step * 1e-4f) break;
    values.push_back(v);
  }
  return values;
}

void AppendAxes(const TGLBaseSceneObject& object, const glm::mat4& matrix,
                std::vector<LineVertex>& out) {
  glm::vec3 half = object.AxisAlignedHalfSizes();
  // The axes are twice the largest half-size, and never shorter than 0.1: half-sizes (0.5, 2, 1)
  // give 4.
  float length = 2.0f * std::max({half.x, half.y, half.z, 0.05f});
  glm::vec3 origin(matrix[3]);
  static const glm::vec4 kColors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    // The tips go through the object's matrix, so the red, green and blue lines follow its local
    // x, y and z under rotation and scale.
    glm::vec3 tip(matrix *
                  glm::vec4(glm::vec3(0) + length * glm::vec3(axis == 0, axis == 1, axis == 2), 1));
    out.push_back({origin, kColors[axis]});
    out.push_back({tip, kColors[axis]});
  }
}

}  // namespace

// Every field that operator== compares is mixed in, so equal keys hash alike.
std::size_t SurfaceKeyHash::operator()(const SurfaceKey& k) const noexcept {
  std::size_t h = std::hash<const void*>()(k.mesh);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  // The +1 turns the untextured -1 into 0.
  mix(static_cast<std::size_t>(k.texture + 1));
  mix(static_cast<std::size_t>(k.textureMode));
  mix(static_cast<std::size_t>(k.mapping));
  mix(static_cast<std::size_t>(k.blending));
  return h;
}

void AppendGridLines(const TGLXYZGrid& grid, const glm::mat4& matrix,
                     std::vector<LineVertex>& out) {
  const TGLSamplingScale* scales[3] = {&grid.XSamplingScale, &grid.YSamplingScale,
                                       &grid.ZSamplingScale};
  const unsigned char bits[3] = {gpX, gpY, gpZ};
  std::vector<float> samples[3];
  // An axis outside Parts contributes the single sample 0.
  for (int a = 0; a < 3; ++a)
    samples[a] = (grid.Parts & bits[a]) ? Samples(*scales[a]) : std::vector<float>{0.0f};

  // For example, with X in Parts sampled 0, 1, 2, Y in Parts sampled 0, 1, and Z left out, the
  // lines along X are one per Y sample (2) and the lines along Y are one per X sample (3): 5
  // lines, 10 vertices.
  for (int along = 0; along < 3; ++along) {
    if (!(grid.Parts & bits[along]) || samples[along].empty()) continue;
    const int u = (along + 1) % 3, v = (along + 2) % 3;
    const float from = samples[along].front();
    // A line never runs backwards, even when Max lies below the first sample.
    const float to = std::max(scales[along]->Max, from);
    for (float su : samples[u]) {
      for (float sv : samples[v]) {
        glm::vec3 a(0), b(0);
        a[along] = from;
        b[along] = to;
        a[u] = b[u] = su;
        a[v] = b[v] = sv;
        out.push_back({glm::vec3(matrix * glm::vec4(a, 1)), grid.LineColor});
        out.push_back({glm::vec3(matrix * glm::vec4(b, 1)), grid.LineColor});
      }
    }
  }
}

void DrawList::Collect(const TGLBaseSceneObject& root, const glm::mat4& view, bool showGrid) {
  view_ = view;
  showGrid_ = showGrid;
  // Batches are kept between frames so their instance arrays keep their capacity.
  for (auto& batch : opaque) {
    batch.instances.clear();
    // Dropping the mesh releases last frame's shape; batches still empty after the walk are erased
    // in FinishOpaque.
    batch.mesh.reset();
  }
  blended.clear();
  blendedItems_.clear();
  textures.clear();
  lines.clear();
  haveLast_ = false;

  root_ = &root;
  visited_ = 0;
  objects_ = 0;
  // Depth-first with an explicit stack of the objects entered: deep trees cannot exhaust the
  // call stack, and it holds one entry per level, not every object waiting its turn.
  levels_.clear();
  // The root's parent matrix puts a subtree in its place in the world even when the walk starts
  // below the top.
  const glm::mat4 rootParent = root.Parent() ? root.Parent()->AbsoluteMatrix() : glm::mat4(1.0f);
  Visit(root, rootParent);
  while (!levels_.empty()) {
    Level& level = levels_.back();
    const auto& children = level.object->Children();
    // Every child of this level has been entered, so the level leaves the stack.
    if (level.next == children.size()) {
      levels_.pop_back();
      continue;
    }
    const TGLBaseSceneObject& child = *children[level.next++];
    const glm::mat4 parentMatrix = level.matrix;  // Visit may move the levels
    Visit(child, parentMatrix);
  }
  // Both steps need the whole walk done: FinishOpaque renumbers the batches, and FinishBlended
  // needs every depth.
  FinishOpaque();
  FinishBlended();
}

void DrawList::Visit(const TGLBaseSceneObject& object, const glm::mat4& parentMatrix) {
  // Invisible objects are counted too, but their children are never entered, which is why
  // ObjectsLeft is only an upper bound.
  ++visited_;
  if (!object.Visible) return;  // hides the whole subtree
  const glm::mat4 matrix = parentMatrix * object.LocalMatrix();
  if (const auto* grid = As<TGLXYZGrid>(&object)) {
    if (showGrid_) AppendGridLines(*grid, matrix, lines);
  } else if (!Is<TGLCamera>(object) && !Is<TGLLightSource>(object)) {
    AddSurface(object, matrix);
  }
  if (object.ShowAxes) AppendAxes(object, matrix, lines);
  // Only objects with children take a stack entry, so leaves cost none.
  if (!object.Children().empty()) levels_.push_back({&object, matrix, 0});
}

// Counts the tree once per Collect with its own stack: the root and each inner object when popped,
// and leaves directly. With 10,000 objects and 3,000 visited it gives 7,000; it can overestimate
// because hidden subtrees are counted but never visited.
std::size_t DrawList::ObjectsLeft() {
  if (objects_ == 0) {
    std::vector<const TGLBaseSceneObject*> stack{root_};
    while (!stack.empty()) {
      const TGLBaseSceneObject* o = stack.back();
      stack.pop_back();
      ++objects_;
      for (const auto& child : o->Children())
        if (!child->Children().empty())
          stack.push_back(child.get());
        else
          ++objects_;
    }
  }
  return objects_ > visited_ ? objects_ - visited_ : 0;
}

void DrawList::AddSurface(const TGLBaseSceneObject& object, const glm::mat4& matrix) {
  std::shared_ptr<const ShapeMesh> mesh = object.Triangulation();
  // Objects without a triangulation, or with no indices, add nothing.
  if (!mesh || mesh->indices.empty()) return;
  const TGLMaterial& material = MaterialOf(object);

  SurfaceKey key;
  key.mesh = mesh.get();
  key.blending = material.BlendingMode;
  // A texture counts only when it is enabled and names a file; spheres get spherical mapping, all
  // other shapes box mapping.
  if (!material.Texture.Disabled && !material.Texture.PictureFileName.empty()) {
    key.texture = TextureIndex(material.Texture);
    key.textureMode = material.Texture.TextureMode;
    key.mapping = Is<TGLSphere>(object) ? TextureMapping::Spherical : TextureMapping::Box;
  }
  const TGLFaceProperties& face = material.FrontProperties;
  InstanceData instance{matrix, face.Diffuse, face.Ambient, face.Emission};

  if (key.blending != TBlendingMode::bmOpaque) {
    // The z of the object's origin in view space, negated, so larger means farther away.
    float depth = -(view_ * matrix[3]).z;  // distance in front of the camera
    blendedItems_.push_back({depth, key, std::move(mesh), instance});
    return;
  }
  // Neighbours in the tree are usually alike: try the last batch before hashing.
  if (!haveLast_ || !(opaque[lastOpaque_].key == key)) {
    // A key seen for the first time gets the next index, opaque.size(), and a new empty batch.
    auto [it, inserted] = opaqueIndex_.try_emplace(key, opaque.size());
    if (inserted) opaque.push_back({key, nullptr, {}});
    lastOpaque_ = it->second;
    haveLast_ = true;
  }
  SurfaceBatch& batch = opaque[lastOpaque_];
  // The mesh pointer is part of the key, so the first shape stored serves every instance in the
  // batch.
  if (!batch.mesh) batch.mesh = std::move(mesh);
  // A large batch grows once, to room for every object still to come: doubling would write
  // each instance several times into fresh memory, the dearest part of a large world's first
  // picture. Room never written costs nothing.
  std::vector<InstanceData>& instances = batch.instances;
  if (instances.size() == instances.capacity() && instances.size() >= kGrowAtOnceFrom)
    instances.reserve(instances.size() + std::max<std::size_t>(ObjectsLeft(), 1));
  instances.push_back(instance);
}

// A linear search: the same file with the same alpha shares one index, and indices follow first
// appearance.
int DrawList::TextureIndex(const TGLTexture& texture) {
  TextureRequest request{texture.PictureFileName, texture.ImageAlpha};
  for (std::size_t i = 0; i < textures.size(); ++i)
    if (textures[i] == request) return static_cast<int>(i);
  textures.push_back(std::move(request));
  return static_cast<int>(textures.size() - 1);
}

void DrawList::FinishOpaque() {
  // Drop the batches that stayed empty this frame, then index the rest again.
  std::erase_if(opaque, [](const SurfaceBatch& b) { return b.instances.empty(); });
  opaqueIndex_.clear();
  for (std::size_t i = 0; i < opaque.size(); ++i) opaqueIndex_.emplace(opaque[i].key, i);
  haveLast_ = false;
}

void DrawList::FinishBlended() {
  // Farthest first; stable_sort keeps tree order among equal depths.
  std::stable_sort(blendedItems_.begin(), blendedItems_.end(),
                   [](const BlendedItem& a, const BlendedItem& b) { return a.depth > b.depth; });
  for (auto& item : blendedItems_) {
    // Only neighbours merge: keys A, B, A at depths 5, 3, 1 give three batches, so the order is
    // kept.
    if (blended.empty() || !(blended.back().key == item.key))
      blended.push_back({item.key, std::move(item.mesh), {}});
    blended.back().instances.push_back(item.instance);
  }
  blendedItems_.clear();
}

std::size_t DrawList::InstanceCount() const {
  std::size_t n = 0;
  for (const auto& b : opaque) n += b.instances.size();
  for (const auto& b : blended) n += b.instances.size();
  return n;
}

}  // namespace zelmor
