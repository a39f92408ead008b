/*
 * Turns a GltfScene into glTF. A Builder walks the world tree into nodes and shares geometry,
 * materials and textures among objects through keyed maps. It then adds the camera, the light and
 * the animations, and finally writes the JSON, with all binary data kept in one GltfBuffer. When
 * instancing is asked for, a first pass folds still visible objects into instance lists per mesh,
 * and the tree walk then skips every object that was not kept. GlbBytes wraps the JSON and the
 * binary data in a .glb container. ExporteGltf builds, then writes the side files and the main
 * file through PendingFile, sealing them all before committing any.
 */
#include "persistence/gltf_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/byte_io.h"
#include "base/file_error.h"
#include "base/json_writer.h"
#include "base/safe_file.h"
#include "persistence/gltf_animation.h"
#include "persistence/gltf_buffer.h"
#include "persistence/gltf_meshes.h"
#include "scene/drawn_material.h"
#include "scene/free_form.h"
#include "scene/primitives.h"

namespace zelmor {

namespace {

// Used to keep the vertical field of view below a half turn in WriteCamera.
constexpr float kPi = 3.14159265358979f;

// A material counts as textured when its texture is enabled and names a picture file; TextureOf
// may still fail to read the picture, which leaves the material's texture at -1.
bool Textured(const TGLMaterial& m) {
  return !m.Texture.Disabled && !m.Texture.PictureFileName.empty();
}

float Unit(float v) {
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Non-finite components become 0, so no NaN or infinity reaches a node's translation or scale.
glm::vec3 Finite(const glm::vec3& v) {
  return {std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f,
          std::isfinite(v.z) ? v.z : 0.0f};
}

// Materials with equal keys share one glTF material. The key holds the raw bytes of the front
// diffuse and emission colours and the blending mode, and only for a textured material the texture
// mode, the image alpha and the file name. An untextured material's texture settings therefore
// never separate materials, and fields outside the key, such as the ambient colour, never do
// either.
std::string MaterialKey(const TGLMaterial& m) {
  const TGLFaceProperties& f = m.FrontProperties;
  std::string key(reinterpret_cast<const char*>(&f.Diffuse), sizeof(glm::vec4));
  key.append(reinterpret_cast<const char*>(&f.Emission), sizeof(glm::vec4));
  key += static_cast<char>(m.BlendingMode);
  if (Textured(m)) {
    key += static_cast<char>(m.Texture.TextureMode);
    key += static_cast<char>(m.Texture.ImageAlpha);
    key += m.Texture.PictureFileName;
  }
  return key;
}

// A file name as a relative URI reference: everything but unreserved characters escaped.
std::string UriOf(std::string_view name) {
  // Each byte outside letters, digits and - _ . ~ becomes % and two upper-case hex digits, one
  // triplet per byte of a multi-byte character: a space gives %20.
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Writes the key and an array of the values, with any non-finite value written as 0.
void Floats(JsonWriter& json, const char* key, std::initializer_list<float> values) {
  json.Key(key);
  json.BeginArray();
  for (float v : values) json.Number(std::isfinite(v) ? v : 0.0f);
  json.EndArray();
}

// Holds all state of one export. Build moves the buffer's data and the files out, so it is called
// once per Builder.
class Builder {
 public:
  Builder(const GltfScene& scene, bool binary, std::string stem, bool instanceStill)
      : scene_(scene), binary_(binary), stem_(std::move(stem)), instanceStill_(instanceStill) {}

  GltfFiles Build() {
    const std::vector<GltfAnimation>& animations = scene_.animations;
    files_.warnings = scene_.warnings;
    // Objects whose colour is animated are found first, because MaterialIndex, reached from the
    // tree walk, must give each of them a material of its own.
    for (const GltfAnimation& a : animations)
      for (const GltfTrack& t : a.tracks)
        if (!t.colours.empty()) ownMaterial_.insert(t.object);
    if (scene_.world) {
      // Folding must come before AddWorld, which skips every object not in kept_. AddInstances
      // then appends one root node per mesh after the tree's nodes.
      if (instanceStill_) FoldStillObjects(animations, *scene_.world);
      AddWorld(*scene_.world);
      AddInstances();
    }
    AddCamera();
    AddLight();
    // Animations come after the tree, since they look up node indices in nodeOf_ and materials in
    // materialOfObject_.
    for (const GltfAnimation& a : animations) AddAnimation(a);
    // The JSON is written before TakeData, as WriteJson reads the buffer's length and its tables.
    WriteJson();
    files_.binary = buffer_.TakeData();
    return std::move(files_);
  }

 private:
  // A glTF node as written. A value of -1 in mesh, camera or light leaves that member out, and
  // WriteNodes also leaves out a translation, rotation or scale at its default.
  struct Node {
    std::string name;
    glm::vec3 translation{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
    int mesh = -1, camera = -1, light = -1;
    std::vector<int> children;
    // EXT_mesh_gpu_instancing's accessors, or -1.
    int instanceTranslations = -1, instanceRotations = -1, instanceScales = -1;
  };
  // A still object drawn as an instance of its mesh.
  struct Instance {
    glm::vec3 translation;
    glm::quat rotation;
    glm::vec3 scale;
  };
  // The accessor indices of one shape's vertex data; uv stays -1 when the geometry has no texture
  // coordinates.
  struct Geometry {
    int position = -1, normal = -1, uv = -1, indices = -1;
  };
  struct Material {
    std::string name;
    TGLMaterial material;
    int texture = -1;
  };
  // Either view (a .glb) or uri (a side file) is set; WriteTextures chooses between them by view
  // >= 0.
  struct Image {
    int view = -1;
    std::string uri, mimeType;
  };
  // One geometry under one material: the same shape under two materials gives two meshes that
  // share their accessors.
  struct Mesh {
    std::string name;
    Geometry geometry;
    int material;
  };
  // node is -1 for a pointer channel, whose target is its pointer instead.
  struct Channel {
    int sampler, node;
    const char* path;
    std::string pointer;  // for "pointer" channels
  };
  struct Sampler {
    int input, output;
  };

  // The object's own placement relative to its parent; non-finite position or scale components
  // become 0.
  static Instance Placement(const TGLBaseSceneObject& o) {
    return {Finite(o.Position.AsAffine()), GltfRotation(o.Direction.AsAffine(), o.Up.AsAffine()),
            Finite(o.Scale.AsAffine())};
  }

  // Translation times rotation times scale, the order in which glTF composes a node's translation,
  // rotation and scale.
  static glm::mat4 Matrix(const Instance& p) {
    return glm::translate(glm::mat4(1), p.translation) * glm::mat4_cast(p.rotation) *
           glm::scale(glm::mat4(1), p.scale);
  }

  // The placement that gives `m`, when one does: a matrix that nested scales have sheared has
  // none.
  static std::optional<Instance> PlacementOf(const glm::mat4& m) {
    // Decomposes m into translation, rotation and scale, then checks that the three rebuild it.
    Instance p;
    p.translation = glm::vec3(m[3]);
    glm::mat3 axes(m);
    for (int i = 0; i < 3; ++i) {
      // Each column's length is that axis's scale; a zero, NaN or infinite length means there is
      // no placement.
      p.scale[i] = glm::length(axes[i]);
      if (!(p.scale[i] > 0) || !std::isfinite(p.scale[i])) return std::nullopt;
      axes[i] /= p.scale[i];
    }
    // A mirrored matrix has a negative determinant, which no rotation gives, so the mirror moves
    // into a negative x scale: an x mirror with unit scale gives scale (-1, 1, 1).
    if (glm::determinant(axes) < 0) {
      p.scale.x = -p.scale.x;
      axes[0] = -axes[0];
    }
    p.rotation = glm::normalize(glm::quat_cast(axes));
    // The rebuilt matrix is compared with m entry by entry; shear, which the decomposition drops,
    // shows up as a difference.
    const glm::mat4 back = Matrix(p);
    // The tolerance is relative to the largest entry of the upper three rows but never smaller
    // than for 1: with entries up to 200 an entry may differ by 0.002. The negated comparison also
    // rejects NaN.
    float size = 1;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r) size = std::max(size, std::abs(m[c][r]));
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r)
        if (!(std::abs(back[c][r] - m[c][r]) <= 1e-5f * size)) return std::nullopt;
    return p;
  }

  // For a viewer that builds few nodes (the web page): the visible objects that no animation
  // moves or colours, nor any object above them, become instances of their meshes; their own
  // nodes go, except those above an object that keeps its node.
  void FoldStillObjects(const std::vector<GltfAnimation>& animations,
                        const TGLBaseSceneObject& world) {
    // The objects that have a track in any animation.
    std::unordered_set<const TGLBaseSceneObject*> animated;
    for (const GltfAnimation& a : animations)
      for (const GltfTrack& t : a.tracks) animated.insert(t.object);
    // Marks the object and its ancestors up to the world as kept, stopping at the first one
    // already kept, whose own ancestors were marked with it.
    const auto keep = [&](const TGLBaseSceneObject* o) {
      for (; o && o != &world && kept_.insert(o).second;) o = o->Parent();
    };
    struct Pending {
      const TGLBaseSceneObject* object;
      glm::mat4 parent;
      bool visible;
    };
    std::vector<Pending> stack;
    for (const auto& child : world.Children())
      stack.push_back({child.get(), glm::mat4(1), world.Visible});
    while (!stack.empty()) {
      const Pending item = stack.back();
      stack.pop_back();
      const TGLBaseSceneObject& o = *item.object;
      // An animated object keeps its node, and so does its whole subtree: nothing below it is
      // folded.
      if (animated.count(&o)) {
        keep(&o);
        // Everything below it moves with it.
        std::vector<const TGLBaseSceneObject*> below{&o};
        while (!below.empty()) {
          const TGLBaseSceneObject* b = below.back();
          below.pop_back();
          kept_.insert(b);
          for (const auto& child : b->Children()) below.push_back(child.get());
        }
        continue;
      }
      const bool visible = item.visible && o.Visible;
      // placed is relative to the world, so instances, which become root nodes, land where the
      // nested nodes would have been.
      const glm::mat4 placed = item.parent * Matrix(Placement(o));
      // Hidden objects and those that draw nothing are neither folded nor kept here; unless
      // something below keeps them, the tree walk drops them. Their children are still visited
      // with the accumulated matrix.
      const int mesh = visible ? MeshOf(o) : -1;
      if (mesh >= 0) {
        if (std::optional<Instance> p = PlacementOf(placed)) {
          instances_[mesh].push_back(*p);
          folded_.insert(&o);
        } else {
          // A sheared placement cannot be an instance, so the object keeps its node, along with
          // its ancestors.
          keep(&o);
        }
      }
      for (const auto& child : o.Children()) stack.push_back({child.get(), placed, visible});
    }
  }

  // One root node per mesh that has instances, named after the mesh with an s appended. The three
  // arrays hold one entry per folded object: translations, rotations as x, y, z, w, and scales.
  // std::map gives the meshes in index order.
  void AddInstances() {
    for (const auto& [mesh, list] : instances_) {
      std::vector<glm::vec3> translations, scales;
      std::vector<glm::vec4> rotations;
      for (const Instance& i : list) {
        translations.push_back(i.translation);
        rotations.emplace_back(i.rotation.x, i.rotation.y, i.rotation.z, i.rotation.w);
        scales.push_back(i.scale);
      }
      Node node;
      node.name = meshes_[static_cast<std::size_t>(mesh)].name + "s";
      node.mesh = mesh;
      node.instanceTranslations = buffer_.AddVec3(translations, GltfBuffer::kNoTarget, false);
      node.instanceRotations = buffer_.AddVec4(rotations, false);
      node.instanceScales = buffer_.AddVec3(scales, GltfBuffer::kNoTarget, false);
      nodes_.push_back(std::move(node));
      roots_.push_back(static_cast<int>(nodes_.size() - 1));
    }
  }

  // Records the node in nodeOf_ so animations can find it. A folded object that is kept because
  // something below it has a node gets no mesh, since its instance already draws it.
  int AddNode(const TGLBaseSceneObject& o, bool visible) {
    Node node;
    node.name = o.Name;
    const Instance placement = Placement(o);
    node.translation = placement.translation;
    node.rotation = placement.rotation;
    node.scale = placement.scale;
    if (visible && !folded_.count(&o)) node.mesh = MeshOf(o);
    nodes_.push_back(std::move(node));
    const int index = static_cast<int>(nodes_.size() - 1);
    nodeOf_.emplace(&o, index);
    return index;
  }

  // The world's tree, depth first with an explicit stack: deep trees cannot exhaust the call
  // stack. A hidden object hides its subtree, as in the views.
  void AddWorld(const TGLBaseSceneObject& world) {
    struct Pending {
      const TGLBaseSceneObject* object;
      int parent;
      bool visible;
    };
    std::vector<Pending> stack;
    // Children are pushed in reverse, so they pop, and receive node indices, in their own order.
    for (auto it = world.Children().rbegin(); it != world.Children().rend(); ++it)
      stack.push_back({it->get(), -1, world.Visible});
    while (!stack.empty()) {
      const Pending item = stack.back();
      stack.pop_back();
      // Folded with all below it.
      if (instanceStill_ && !kept_.count(item.object)) continue;
      const bool visible = item.visible && item.object->Visible;
      const int index = AddNode(*item.object, visible);
      // Objects directly under the world are the scene's roots; the others are added to their
      // parent node's children.
      if (item.parent < 0)
        roots_.push_back(index);
      else
        nodes_[static_cast<std::size_t>(item.parent)].children.push_back(index);
      const auto& children = item.object->Children();
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back({it->get(), index, visible});
    }
  }

  // Returns -1 when the object draws no material or has no triangles. Meshes are shared per shape,
  // UV mapping and material, and geometry per shape and mapping, so one shape in two materials
  // reuses its accessors.
  int MeshOf(const TGLBaseSceneObject& o) {
    const TGLMaterial* material = DrawnMaterial(o);
    if (!material) return -1;
    std::shared_ptr<const ShapeMesh> shape = o.Triangulation();
    if (!shape || shape->indices.size() < 3 || shape->positions.empty()) return -1;
    const int materialIndex = MaterialIndex(o, *material);
    const bool textured = materials_[static_cast<std::size_t>(materialIndex)].texture >= 0;
    // Texture coordinates are made only when the material's picture was read: spheres map
    // spherically and every other shape by box.
    const UvMapping mapping = !textured          ? UvMapping::None
                              : Is<TGLSphere>(o) ? UvMapping::Spherical
                                                 : UvMapping::Box;
    const auto meshKey = std::make_tuple(shape.get(), mapping, materialIndex);
    if (auto found = meshIndex_.find(meshKey); found != meshIndex_.end()) return found->second;

    const auto geometryKey = std::make_pair(shape.get(), mapping);
    auto found = geometries_.find(geometryKey);
    if (found == geometries_.end()) {
      const GltfGeometry g = BuildGltfGeometry(*shape, mapping);
      // A shape that gives no triangles returns -1 and nothing is cached, so it is built again for
      // a later object.
      if (g.indices.empty()) return -1;
      Geometry geometry;
      geometry.position = buffer_.AddVec3(g.positions, GltfBuffer::kVertices, true);
      geometry.normal = buffer_.AddVec3(g.normals, GltfBuffer::kVertices, false);
      if (!g.texCoords.empty()) geometry.uv = buffer_.AddVec2(g.texCoords, GltfBuffer::kVertices);
      geometry.indices = buffer_.AddIndices(g.indices);
      found = geometries_.emplace(geometryKey, geometry).first;
      // Held until the export ends: a shape of equal parameters made again would be another.
      shapes_.push_back(std::move(shape));
    }
    // Named after the object's class, so meshes of one class share a name.
    meshes_.push_back({std::string(o.ClassName()), found->second, materialIndex});
    const int index = static_cast<int>(meshes_.size() - 1);
    meshIndex_.emplace(meshKey, index);
    return index;
  }

  int MaterialIndex(const TGLBaseSceneObject& o, const TGLMaterial& material) {
    // An object whose colour is animated gets a material of its own to animate.
    std::string key = MaterialKey(material);
    // Appending the object's address makes the key unique to it, so no other object shares the
    // material whose colour the animation changes.
    if (ownMaterial_.count(&o)) {
      key += '#';
      key += std::to_string(reinterpret_cast<std::uintptr_t>(&o));
    }
    if (auto found = materialIndex_.find(key); found != materialIndex_.end()) {
      materialOfObject_.emplace(&o, found->second);
      return found->second;
    }
    // Materials are named by their index: Material0, Material1 and so on.
    Material m{"Material" + std::to_string(materials_.size()), material, -1};
    if (Textured(material)) m.texture = TextureOf(material.Texture);
    materials_.push_back(std::move(m));
    const int index = static_cast<int>(materials_.size() - 1);
    materialIndex_.emplace(std::move(key), index);
    materialOfObject_.emplace(&o, index);
    return index;
  }

  // The picture's texture, made once per file and alpha setting; -1 when the picture cannot be
  // taken.
  int TextureOf(const TGLTexture& source) {
    const std::string& file = source.PictureFileName;
    // Keyed by file and alpha setting: the same picture under two alpha settings gives two images.
    const auto key = std::make_pair(file, source.ImageAlpha);
    if (auto found = textureOf_.find(key); found != textureOf_.end()) return found->second;
    int texture = -1;
    if (std::optional<GltfPicture> picture =
            ReadGltfPicture(file, source.ImageAlpha, scene_.pictureToPng)) {
      Image image;
      image.mimeType = picture->mimeType;
      // A .glb holds the picture in the buffer; a .gltf writes it beside the main file, named
      // stem_, underscore, the image's index and the picture's extension.
      if (binary_) {
        image.view = buffer_.AddView(picture->bytes);
      } else {
        std::string name = stem_ + "_" + std::to_string(images_.size()) + picture->extension;
        image.uri = UriOf(name);
        files_.sideFiles.emplace_back(std::move(name), std::move(picture->bytes));
      }
      images_.push_back(std::move(image));
      texture = static_cast<int>(images_.size() - 1);
    } else {
      files_.warnings.push_back("picture " + file + " cannot be read: its objects are untextured");
    }
    // A failure is cached too, so each unreadable picture is read, and warned about, once.
    textureOf_.emplace(key, texture);
    return texture;
  }

  void AddCamera() {
    const TGLCamera* camera = scene_.camera;
    if (!camera) return;
    // The camera looks down its -Z axis, as the view matrix says.
    const glm::mat4 placement = glm::inverse(camera->ViewMatrix());
    Node node;
    node.name = camera->Name;
    node.translation = Finite(glm::vec3(placement[3]));
    // Only the translation and rotation of the inverse view matrix are kept; a degenerate matrix
    // gives a NaN rotation, which becomes the identity.
    node.rotation = glm::normalize(glm::quat_cast(glm::mat3(placement)));
    if (!std::isfinite(node.rotation.w)) node.rotation = glm::quat(1, 0, 0, 0);
    // Index 0, the one camera that WriteCamera writes.
    node.camera = 0;
    nodes_.push_back(std::move(node));
    roots_.push_back(static_cast<int>(nodes_.size() - 1));
  }

  void AddLight() {
    const TGLLightSource* light = scene_.light;
    if (!light || !light->Shining) return;
    // A light shines down its -Z axis; ours along its direction.
    const glm::mat4 absolute = light->AbsoluteMatrix();
    Node node;
    node.name = light->Name;
    node.translation = Finite(glm::vec3(absolute[3]));
    // The direction is the absolute matrix's third column negated and the up is its second column;
    // the node is a root, so these world values apply as they are.
    node.rotation = GltfRotation(-glm::vec3(absolute[2]), glm::vec3(absolute[1]));
    // Index 0, the single light that WriteLights writes.
    node.light = 0;
    nodes_.push_back(std::move(node));
    roots_.push_back(static_cast<int>(nodes_.size() - 1));
  }

  void AddAnimation(const GltfAnimation& a) {
    Animation out;
    out.source = &a;
    // One time accessor per animation, made from the first usable track's times; every later
    // track's channels use it as their input.
    int times = -1;
    for (const GltfTrack& track : a.tracks) {
      auto node = nodeOf_.find(track.object);
      // Tracks of objects without a node (folded, skipped or outside the world) and tracks without
      // keys are left out.
      if (node == nodeOf_.end() || track.times.empty()) continue;
      if (times < 0) times = buffer_.AddScalars(track.times, true);
      // Rotations sampled at the frames themselves reuse the time accessor; rotations sampled more
      // densely get their own.
      const int rotationTimes = track.rotationTimes == track.times
                                    ? times
                                    : buffer_.AddScalars(track.rotationTimes, true);
      // Each channel gets a sampler of its own. A pointer channel names no node, since its target
      // is the pointer.
      auto channel = [&](int input, int output, const char* path, std::string pointer = {}) {
        out.samplers.push_back({input, output});
        out.channels.push_back({static_cast<int>(out.samplers.size() - 1),
                                pointer.empty() ? node->second : -1, path, std::move(pointer)});
      };
      channel(times, buffer_.AddVec3(track.translations, GltfBuffer::kNoTarget, false),
              "translation");
      std::vector<glm::vec4> rotations;
      rotations.reserve(track.rotations.size());
      // glTF stores quaternions as x, y, z, w, while glm keeps w apart.
      for (const glm::quat& q : track.rotations) rotations.emplace_back(q.x, q.y, q.z, q.w);
      channel(rotationTimes, buffer_.AddVec4(rotations, false), "rotation");
      channel(times, buffer_.AddVec3(track.scales, GltfBuffer::kNoTarget, false), "scale");
      if (!track.colours.empty()) {
        auto material = materialOfObject_.find(track.object);
        if (material == materialOfObject_.end()) continue;  // draws nothing: nothing to colour
        std::vector<glm::vec4> colours;
        for (const glm::vec4& c : track.colours)
          colours.push_back(BaseColour(materials_[static_cast<std::size_t>(material->second)], c));
        // The colours go to the object's own material's baseColorFactor, passed through BaseColour
        // as the material's still colour is.
        channel(times, buffer_.AddVec4(colours, false), "pointer",
                "/materials/" + std::to_string(material->second) +
                    "/pbrMetallicRoughness/baseColorFactor");
        usesPointer_ = true;
      }
    }
    // An animation whose tracks all fail the checks is dropped with a warning, and its sound with
    // it.
    if (out.channels.empty()) {
      files_.warnings.push_back("animation \"" + a.name + "\" moves no object: left out");
      return;
    }
    // The sound's WAV bytes become a view of their own in the buffer, for .glb and .gltf alike.
    if (a.sound) out.soundView = buffer_.AddView(*a.sound);
    animations_.push_back(std::move(out));
  }

  void WriteJson() {
    JsonWriter json;
    json.BeginObject();
    json.Key("asset");
    json.BeginObject();
    json.Key("version");
    json.String("2.0");
    json.Key("generator");
    json.String("Zelmor");
    json.EndObject();

    // The light is written only when it shines, as in AddLight.
    const bool lights = scene_.light && scene_.light->Shining;
    const bool instancing = !instances_.empty();
    // extensionsUsed lists only the extensions this file actually uses.
    if (lights || usesPointer_ || instancing) {
      json.Key("extensionsUsed");
      json.BeginArray();
      if (usesPointer_) json.String("KHR_animation_pointer");
      if (lights) json.String("KHR_lights_punctual");
      if (instancing) json.String("EXT_mesh_gpu_instancing");
      json.EndArray();
    }
    // The light list lives in a root-level extensions object.
    if (lights) WriteLights(json);

    // The one scene, index 0, holding the tree's roots and the instance, camera and light nodes.
    json.Key("scene");
    json.Integer(0);
    json.Key("scenes");
    json.BeginArray();
    json.BeginObject();
    if (scene_.world) {
      json.Key("name");
      json.String(scene_.world->Name);
    }
    if (!roots_.empty()) {
      json.Key("nodes");
      json.BeginArray();
      for (int r : roots_) json.Integer(r);
      json.EndArray();
    }
    json.EndObject();
    json.EndArray();

    WriteNodes(json);
    WriteMeshes(json);
    WriteMaterials(json);
    WriteTextures(json);
    WriteCamera(json);
    WriteAnimations(json);

    // With no binary data at all, the buffers, views and accessors are left out. A .gltf names its
    // separate .bin file, which ExporteGltf writes.
    if (buffer_.ByteLength() > 0) {
      json.Key("buffers");
      json.BeginArray();
      json.BeginObject();
      json.Key("byteLength");
      json.Integer(static_cast<std::int64_t>(buffer_.ByteLength()));
      if (!binary_) {
        json.Key("uri");
        json.String(UriOf(stem_ + ".bin"));
      }
      json.EndObject();
      json.EndArray();
      buffer_.WriteViews(json);
      buffer_.WriteAccessors(json);
    }
    json.EndObject();
    files_.json = json.Take();
  }

  void WriteNodes(JsonWriter& json) const {
    if (nodes_.empty()) return;
    json.Key("nodes");
    json.BeginArray();
    for (const Node& n : nodes_) {
      json.BeginObject();
      json.Key("name");
      json.String(n.name);
      // Members at their defaults are left out, since glTF reads a missing member as that default.
      if (n.translation != glm::vec3(0))
        Floats(json, "translation", {n.translation.x, n.translation.y, n.translation.z});
      if (n.rotation != glm::quat(1, 0, 0, 0))
        Floats(json, "rotation", {n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w});
      if (n.scale != glm::vec3(1)) Floats(json, "scale", {n.scale.x, n.scale.y, n.scale.z});
      if (n.mesh >= 0) {
        json.Key("mesh");
        json.Integer(n.mesh);
      }
      if (n.camera >= 0) {
        json.Key("camera");
        json.Integer(n.camera);
      }
      if (n.light >= 0) {
        json.Key("extensions");
        json.BeginObject();
        json.Key("KHR_lights_punctual");
        json.BeginObject();
        json.Key("light");
        json.Integer(n.light);
        json.EndObject();
        json.EndObject();
      }
      if (n.instanceTranslations >= 0) {
        json.Key("extensions");
        json.BeginObject();
        json.Key("EXT_mesh_gpu_instancing");
        json.BeginObject();
        json.Key("attributes");
        json.BeginObject();
        json.Key("TRANSLATION");
        json.Integer(n.instanceTranslations);
        json.Key("ROTATION");
        json.Integer(n.instanceRotations);
        json.Key("SCALE");
        json.Integer(n.instanceScales);
        json.EndObject();
        json.EndObject();
        json.EndObject();
      }
      if (!n.children.empty()) {
        json.Key("children");
        json.BeginArray();
        for (int c : n.children) json.Integer(c);
        json.EndArray();
      }
      json.EndObject();
    }
    json.EndArray();
  }

  // Each mesh has a single primitive, drawn as triangles, the mode glTF takes when none is named.
  void WriteMeshes(JsonWriter& json) const {
    if (meshes_.empty()) return;
    json.Key("meshes");
    json.BeginArray();
    for (const Mesh& m : meshes_) {
      json.BeginObject();
      json.Key("name");
      json.String(m.name);
      json.Key("primitives");
      json.BeginArray();
      json.BeginObject();
      json.Key("attributes");
      json.BeginObject();
      json.Key("POSITION");
      json.Integer(m.geometry.position);
      json.Key("NORMAL");
      json.Integer(m.geometry.normal);
      if (m.geometry.uv >= 0) {
        json.Key("TEXCOORD_0");
        json.Integer(m.geometry.uv);
      }
      json.EndObject();
      json.Key("indices");
      json.Integer(m.geometry.indices);
      json.Key("material");
      json.Integer(m.material);
      json.EndObject();
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
  }

  // A decal or replaced picture shows its own colours; a modulated one is tinted by the diffuse
  // colour. Components within [0, 1].
  static glm::vec4 BaseColour(const Material& m, const glm::vec4& diffuse) {
    glm::vec4 base = diffuse;
    const TTextureMode mode = m.material.Texture.TextureMode;
    // With a read picture under decal or replace, the base is white so the picture shows its own
    // colours; replace is fully opaque while decal keeps the diffuse alpha. Without a picture, and
    // under modulate or blend, the diffuse colour is used as it is.
    if (m.texture >= 0 && mode != TTextureMode::tmModulate && mode != TTextureMode::tmBlend)
      base = glm::vec4(1, 1, 1, mode == TTextureMode::tmReplace ? 1 : base.a);
    return {Unit(base.r), Unit(base.g), Unit(base.b), Unit(base.a)};
  }

  void WriteMaterials(JsonWriter& json) const {
    if (materials_.empty()) return;
    json.Key("materials");
    json.BeginArray();
    for (const Material& m : materials_) {
      const TGLFaceProperties& face = m.material.FrontProperties;
      const glm::vec4 base = BaseColour(m, face.Diffuse);
      json.BeginObject();
      json.Key("name");
      json.String(m.name);
      json.Key("pbrMetallicRoughness");
      json.BeginObject();
      Floats(json, "baseColorFactor", {base.r, base.g, base.b, base.a});
      if (m.texture >= 0) {
        json.Key("baseColorTexture");
        json.BeginObject();
        json.Key("index");
        json.Integer(m.texture);
        json.EndObject();
      }
      // The views light surfaces by their diffuse colour alone: no shine.
      json.Key("metallicFactor");
      json.Number(0.0f);
      json.Key("roughnessFactor");
      json.Number(1.0f);
      json.EndObject();
      // Emission is written only when some component is still nonzero after clamping.
      const glm::vec3 emission(Unit(face.Emission.r), Unit(face.Emission.g), Unit(face.Emission.b));
      if (emission != glm::vec3(0))
        Floats(json, "emissiveFactor", {emission.r, emission.g, emission.b});
      // Any blending mode other than opaque is written as BLEND.
      if (m.material.BlendingMode != TBlendingMode::bmOpaque) {
        json.Key("alphaMode");
        json.String("BLEND");
      }
      // The views draw both sides of every surface.
      json.Key("doubleSided");
      json.Boolean(true);
      // What the views' shading takes beyond glTF's, for a viewer that draws as they do: the
      // diffuse colour (also under a picture), the ambient colour and how a picture is laid on.
      json.Key("extras");
      json.BeginObject();
      Floats(
          json, "diffuse",
          {Unit(face.Diffuse.r), Unit(face.Diffuse.g), Unit(face.Diffuse.b), Unit(face.Diffuse.a)});
      Floats(json, "ambient", {Unit(face.Ambient.r), Unit(face.Ambient.g), Unit(face.Ambient.b)});
      if (m.texture >= 0) {
        static const char* const kModes[] = {"decal", "modulate", "blend", "replace"};
        json.Key("textureMode");
        // The low two bits of the mode pick its name from kModes.
        json.String(kModes[static_cast<int>(m.material.Texture.TextureMode) & 3]);
      }
      json.EndObject();
      json.EndObject();
    }
    json.EndArray();
  }

  // One sampler is shared by every texture, and each image has one texture at the same index, so
  // image i is texture i.
  void WriteTextures(JsonWriter& json) const {
    if (images_.empty()) return;
    json.Key("samplers");
    json.BeginArray();
    json.BeginObject();
    json.Key("magFilter");
    json.Integer(9729);  // linear
    json.Key("minFilter");
    json.Integer(9987);  // linear, mipmaps linear
    json.EndObject();
    json.EndArray();
    json.Key("images");
    json.BeginArray();
    for (const Image& image : images_) {
      json.BeginObject();
      if (image.view >= 0) {
        json.Key("bufferView");
        json.Integer(image.view);
        json.Key("mimeType");
        json.String(image.mimeType);
      } else {
        json.Key("uri");
        json.String(image.uri);
      }
      json.EndObject();
    }
    json.EndArray();
    json.Key("textures");
    json.BeginArray();
    for (std::size_t i = 0; i < images_.size(); ++i) {
      json.BeginObject();
      json.Key("sampler");
      json.Integer(0);
      json.Key("source");
      json.Integer(static_cast<std::int64_t>(i));
      json.EndObject();
    }
    json.EndArray();
  }

  void WriteCamera(JsonWriter& json) const {
    const TGLCamera* camera = scene_.camera;
    if (!camera) return;
    // A near plane of zero or less becomes 0.1, and the far plane is at least twice the near one:
    // near 0.1 with a depth of view of 0 gives far 0.2.
    const float znear = camera->NearPlane > 0 ? camera->NearPlane : 0.1f;
    const float zfar = std::max(camera->DepthOfView, znear * 2);
    const float half = camera->HalfHeightFactor();
    json.Key("cameras");
    json.BeginArray();
    json.BeginObject();
    json.Key("name");
    json.String(camera->Name);
    if (camera->CameraStyle == TGLCameraStyle::csPerspective) {
      json.Key("type");
      json.String("perspective");
      json.Key("perspective");
      json.BeginObject();
      json.Key("yfov");
      // yfov is twice the angle whose tangent is the half-height factor, so a factor of 1 gives
      // pi/2; it is kept strictly between 0 and pi.
      json.Number(std::clamp(2 * std::atan(half), 1e-4f, kPi - 1e-4f));
      json.Key("znear");
      json.Number(znear);
      json.Key("zfar");
      json.Number(zfar);
      json.EndObject();
    } else {
      json.Key("type");
      json.String("orthographic");
      json.Key("orthographic");
      json.BeginObject();
      json.Key("xmag");
      // An orthographic view uses the same half size across and up, at least 1e-6 so that it is
      // never zero.
      json.Number(std::max(half, 1e-6f));
      json.Key("ymag");
      json.Number(std::max(half, 1e-6f));
      json.Key("znear");
      json.Number(znear);
      json.Key("zfar");
      json.Number(zfar);
      json.EndObject();
    }
    json.EndObject();
    json.EndArray();
  }

  void WriteLights(JsonWriter& json) const {
    const TGLLightSource& light = *scene_.light;
    json.Key("extensions");
    json.BeginObject();
    json.Key("KHR_lights_punctual");
    json.BeginObject();
    json.Key("lights");
    json.BeginArray();
    json.BeginObject();
    json.Key("name");
    json.String(light.Name);
    json.Key("type");
    json.String(light.LightStyle == TLightStyle::lsParallel ? "directional"
                : light.LightStyle == TLightStyle::lsSpot   ? "spot"
                                                            : "point");
    // A spot light gets an empty spot object, so its cone angles take glTF's defaults.
    if (light.LightStyle == TLightStyle::lsSpot) {
      json.Key("spot");
      json.BeginObject();
      json.EndObject();
    }
    Floats(json, "color", {Unit(light.Diffuse.r), Unit(light.Diffuse.g), Unit(light.Diffuse.b)});
    json.Key("intensity");
    // A fixed intensity of 1, with the colour being the diffuse colour clamped into [0, 1].
    json.Number(1.0f);
    json.EndObject();
    json.EndArray();
    json.EndObject();
    json.EndObject();
  }

  void WriteAnimations(JsonWriter& json) const {
    if (animations_.empty()) return;
    json.Key("animations");
    json.BeginArray();
    for (const Animation& a : animations_) {
      const GltfAnimation& source = *a.source;
      json.BeginObject();
      json.Key("name");
      json.String(source.name);
      json.Key("channels");
      json.BeginArray();
      for (const Channel& c : a.channels) {
        json.BeginObject();
        json.Key("sampler");
        json.Integer(c.sampler);
        json.Key("target");
        json.BeginObject();
        if (c.node >= 0) {
          json.Key("node");
          json.Integer(c.node);
        }
        json.Key("path");
        json.String(c.path);
        if (!c.pointer.empty()) {
          json.Key("extensions");
          json.BeginObject();
          json.Key("KHR_animation_pointer");
          json.BeginObject();
          json.Key("pointer");
          json.String(c.pointer);
          json.EndObject();
          json.EndObject();
        }
        json.EndObject();
        json.EndObject();
      }
      json.EndArray();
      json.Key("samplers");
      json.BeginArray();
      for (const Sampler& s : a.samplers) {
        json.BeginObject();
        json.Key("input");
        json.Integer(s.input);
        json.Key("output");
        json.Integer(s.output);
        json.Key("interpolation");
        // Every sampler interpolates linearly between its keys.
        json.String("LINEAR");
        json.EndObject();
      }
      json.EndArray();
      // What playback does that glTF does not say: whether it loops or what follows, its speed,
      // where its frames start, and its sound for a page to play.
      json.Key("extras");
      json.BeginObject();
      json.Key("loop");
      json.Boolean(source.loops);
      // next is written only for an animation that does not loop.
      if (!source.loops) {
        json.Key("next");
        json.String(source.next);
      }
      json.Key("speed");
      json.Number(source.speed);
      json.Key("duration");
      json.Number(source.duration);
      json.Key("frameStarts");
      json.BeginArray();
      for (double t : source.frameStarts) json.Number(t);
      json.EndArray();
      if (a.soundView >= 0) {
        json.Key("sound");
        json.BeginObject();
        json.Key("bufferView");
        json.Integer(a.soundView);
        json.Key("mimeType");
        json.String("audio/wav");
        json.Key("startFrame");
        json.Integer(source.soundFrame);
        json.Key("startTime");
        json.Number(source.soundStart);
        json.EndObject();
      }
      json.EndObject();
      json.EndObject();
    }
    json.EndArray();
  }

  struct Animation {
    const GltfAnimation* source = nullptr;
    std::vector<Channel> channels;
    std::vector<Sampler> samplers;
    // -1 without a sound.
    int soundView = -1;
  };

  const GltfScene& scene_;
  const bool binary_;
  const std::string stem_;
  const bool instanceStill_;
  // With instanceStill_: the objects that keep their nodes, the still ones drawn as instances
  // and the instances by mesh.
  std::unordered_set<const TGLBaseSceneObject*> kept_, folded_;
  std::map<int, std::vector<Instance>> instances_;
  GltfBuffer buffer_;
  GltfFiles files_;
  std::vector<Node> nodes_;
  std::vector<int> roots_;
  // Object to node index, filled by AddNode and read by AddAnimation.
  std::unordered_map<const TGLBaseSceneObject*, int> nodeOf_;
  std::vector<std::shared_ptr<const ShapeMesh>> shapes_;
  // Keyed by shape address, which stays valid because shapes_ holds every shape built into a
  // geometry.
  std::map<std::pair<const ShapeMesh*, UvMapping>, Geometry> geometries_;
  std::map<std::tuple<const ShapeMesh*, UvMapping, int>, int> meshIndex_;
  std::vector<Mesh> meshes_;
  std::vector<Material> materials_;
  std::unordered_map<std::string, int> materialIndex_;
  std::unordered_map<const TGLBaseSceneObject*, int> materialOfObject_;
  // The objects whose colour is animated, each of which gets a material of its own.
  std::unordered_set<const TGLBaseSceneObject*> ownMaterial_;
  std::map<std::pair<std::string, TTextureImageAlpha>, int> textureOf_;
  std::vector<Image> images_;
  std::vector<Animation> animations_;
  bool usesPointer_ = false;
};

// Case-insensitive, so scene.GLB also counts as binary.
bool IsGlb(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".glb";
}

}  // namespace

GltfFiles BuildGltf(const GltfScene& scene, bool binary, const std::string& stem,
                    bool instanceStill) {
  return Builder(scene, binary, stem, instanceStill).Build();
}

// Each chunk is padded to a multiple of 4, the JSON with spaces and the binary with zero bytes.
// The total counts the 12-byte header, the JSON chunk's 8-byte header and its data, and the binary
// chunk only when there is data: 10 bytes of JSON and no binary give 12 + 8 + 12 = 32.
std::string GlbBytes(const std::string& json, const std::string& binary) {
  const std::size_t jsonLength = (json.size() + 3) & ~std::size_t{3};
  const std::size_t binLength = (binary.size() + 3) & ~std::size_t{3};
  const std::size_t total = 12 + 8 + jsonLength + (binary.empty() ? 0 : 8 + binLength);
  // The header stores lengths in 32 bits; ExporteGltf turns this length_error into a FileError.
  if (total > 0xFFFFFFFFu) throw std::length_error("a .glb file holds at most 4 GiB");
  ByteWriter out;
  out.I32(0x46546C67);  // "glTF"
  out.I32(2);
  out.I32(static_cast<std::int32_t>(static_cast<std::uint32_t>(total)));
  out.I32(static_cast<std::int32_t>(jsonLength));
  out.I32(0x4E4F534A);  // "JSON"
  out.Bytes(json);
  out.Bytes(std::string(jsonLength - json.size(), ' '));
  if (!binary.empty()) {
    out.I32(static_cast<std::int32_t>(binLength));
    out.I32(0x004E4942);  // "BIN"
    out.Bytes(binary);
    out.Bytes(std::string(binLength - binary.size(), '\0'));
  }
  return out.Release();
}

// Chooses .glb or .gltf by the file's extension and returns the warnings collected during the
// build.
std::vector<std::string> ExporteGltf(const GltfScene& scene, const std::filesystem::path& file) {
  const bool binary = IsGlb(file);
  GltfFiles files;
  std::string main;
  // Length and memory failures while building are reported as FileError naming the file.
  try {
    files = BuildGltf(scene, binary, file.stem().string());
    main = binary ? GlbBytes(files.json, files.binary) : std::move(files.json);
  } catch (const std::length_error&) {
    throw FileError(file.string(), "the world is too large for a .glb file");
  } catch (const std::bad_alloc&) {
    throw FileError(file.string(), "not enough memory to export the world");
  }
  // Side files first, the main file last: an export that fails leaves the old main file.
  std::vector<std::unique_ptr<PendingFile>> pending;
  const std::filesystem::path folder = file.parent_path();
  // A .gltf's binary data goes to stem.bin next to it, the name that WriteJson gave as the
  // buffer's uri.
  if (!binary && !files.binary.empty())
    files.sideFiles.emplace_back(file.stem().string() + ".bin", std::move(files.binary));
  for (const auto& [name, bytes] : files.sideFiles) {
    pending.push_back(std::make_unique<PendingFile>(folder / name, pending.empty()));
    pending.back()->Append(bytes);
  }
  pending.push_back(std::make_unique<PendingFile>(file, pending.empty()));
  pending.back()->Append(main);
  // Every file is sealed before any is committed, so a failure while sealing replaces no file; the
  // main file is committed last.
  for (auto& p : pending) p->Seal();
  for (auto& p : pending) p->Commit();
  return files.warnings;
}

}  // namespace zelmor
