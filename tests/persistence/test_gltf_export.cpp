// The glTF export: files the Khronos validator accepts, shapes shared between objects, a round
// trip through assimp's glTF reader, and animations that a viewer plays where the player shows them
// (checked with an evaluator of the file's own channels written here).

#include "persistence/gltf_export.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <QImage>
#include <assimp/Importer.hpp>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animation/animation_fixtures.h"
#include "animation/animation_timeline.h"
#include "animation/gltf_sampling.h"
#include "animation/world_file_animations.h"
#include "base/file_error.h"
#include "base/safe_file.h"
#include "json_check.h"
#include "persistence/gltf_meshes.h"
#include "persistence/open_world.h"
#include "persistence/world_files.h"
#include "shell/picture_to_png.h"
#include "support/run_zelmor.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"
#include "world/markers.h"
#include "world/my_free_form.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::AnimatedWorld;
using test::Json;
using test::TempDir;

// The shipped example worlds, found from the grandparent of ZELMOR_TEST_DATA.
fs::path Examples() {
  return fs::path(ZELMOR_TEST_DATA).parent_path().parent_path() / "data" / "Fichiers";
}

// --- the validator, run through Node

struct Report {
  // Both counts stay at -1 when the summary line cannot be parsed, so a validator that did not run
  // fails both checks.
  int errors = -1, warnings = -1;
  std::string text;
};

// Runs the validator script under Node with stderr merged into stdout and keeps all the output.
// sscanf reads the two counts only when the output begins with the "errors N warnings M" pattern.
Report Validate(const fs::path& file) {
  Report report;
  const std::string command = std::string("'") + ZELMOR_NODE + "' '" + ZELMOR_GLTF_VALIDATOR +
                              "' '" + file.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return report;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) report.text += buffer;
  ::pclose(pipe);
  std::sscanf(report.text.c_str(), "errors %d warnings %d", &report.errors, &report.warnings);
  return report;
}

// A file passes only with zero errors and zero warnings; otherwise the full validator output is
// printed.
void ExpectValid(const fs::path& file) {
  const Report report = Validate(file);
  EXPECT_EQ(report.errors, 0) << file << "\n" << report.text;
  EXPECT_EQ(report.warnings, 0) << file << "\n" << report.text;
}

// --- reading a file back

struct Gltf {
  Json json;
  std::string bin;

  // Returns the accessor's values as floats: its count times the width of its type. For example, 3
  // VEC3 items give 9 floats, copied from bin at the buffer view's byteOffset, which is 0 when
  // absent.
  std::vector<float> Floats(int accessor) const {
    const Json& a = json["accessors"][static_cast<std::size_t>(accessor)];
    const Json& view = json["bufferViews"][static_cast<std::size_t>(a["bufferView"].number)];
    static const std::map<std::string, std::size_t> kComponents = {
        {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}};
    // The memcpy below reads four-byte floats, so the accessor must use the component type checked
    // here.
    EXPECT_EQ(a["componentType"].number, 5126);
    const std::size_t n =
        static_cast<std::size_t>(a["count"].number) * kComponents.at(a["type"].text);
    const std::size_t offset =
        view.Has("byteOffset") ? static_cast<std::size_t>(view["byteOffset"].number) : 0;
    std::vector<float> out(n);
    // The data must lie inside the binary chunk; the copy still runs after a failed check.
    EXPECT_LE(offset + n * 4, bin.size());
    std::memcpy(out.data(), bin.data() + offset, n * 4);
    return out;
  }
};

// Reads four bytes at the given offset in the host's byte order.
std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// In a .glb the total length is at byte 8, the JSON chunk length at byte 12, and the JSON starts
// at byte 20. A .gltf instead names its first buffer's file, beside it, by uri.
Gltf ReadGltf(const fs::path& file) {
  const std::string bytes = test::ReadFile(file);
  Gltf g;
  if (file.extension() == ".glb") {
    // The first word must be the container's signature and the third must equal the file's own
    // size.
    EXPECT_EQ(U32(bytes, 0), 0x46546C67u);
    EXPECT_EQ(U32(bytes, 8), bytes.size());
    const std::uint32_t jsonLength = U32(bytes, 12);
    g.json = test::ParseJson(std::string_view(bytes).substr(20, jsonLength));
    // The binary chunk's length is the word right after the JSON, and its data starts 8 bytes
    // later. For example, with jsonLength 100 the length is at 120 and the data at 128.
    if (bytes.size() > 20 + jsonLength)
      g.bin = bytes.substr(20 + jsonLength + 8, U32(bytes, 20 + jsonLength));
  } else {
    g.json = test::ParseJson(bytes);
    if (g.json.Has("buffers"))
      g.bin = test::ReadFile(file.parent_path() / g.json["buffers"][0]["uri"].text);
  }
  return g;
}

// --- an evaluator of glTF animation channels: linear, step and spherical linear interpolation

struct Trs {
  // Defaults are the identity: no translation, a unit quaternion (glm takes w first) and unit
  // scale. Matrix composes translate times rotate times scale, the glTF order for node placement.
  glm::vec3 t{0};
  glm::quat r{1, 0, 0, 0};
  glm::vec3 s{1};
  glm::mat4 Matrix() const {
    return glm::translate(glm::mat4(1), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1), s);
  }
};

// Gives the value at time t from a keyframe track of width floats per key. Outside the key times
// it clamps to the first or last key. STEP takes the earlier key, LINEAR blends, and rotations use
// spherical interpolation. Example: times {0,1}, values {0,0,0, 2,4,6} and t 0.25 give
// {0.5,1,1.5}.
std::vector<float> Sample(const std::vector<float>& times, const std::vector<float>& values,
                          std::size_t width, const std::string& interpolation, bool rotation,
                          float t) {
  auto at = [&](std::size_t i) {
    return std::vector<float>(values.begin() + static_cast<std::ptrdiff_t>(i * width),
                              values.begin() + static_cast<std::ptrdiff_t>((i + 1) * width));
  };
  if (t <= times.front()) return at(0);
  if (t >= times.back()) return at(times.size() - 1);
  std::size_t i = 0;
  while (times[i + 1] <= t) ++i;
  if (interpolation == "STEP") return at(i);
  EXPECT_EQ(interpolation, "LINEAR");
  const float f = (t - times[i]) / (times[i + 1] - times[i]);
  std::vector<float> a = at(i), b = at(i + 1);
  if (rotation) {
    // The file stores quaternions as x, y, z, w, while glm's constructor takes w first.
    glm::quat qa(a[3], a[0], a[1], a[2]), qb(b[3], b[0], b[1], b[2]);
    // q and -q are the same rotation, so flipping qb when the dot is negative takes the shorter
    // arc.
    if (glm::dot(qa, qb) < 0) qb = -qb;
    // Rounding can push the dot slightly above 1, which acos would turn into NaN.
    const float d = std::min(1.0f, glm::dot(qa, qb));
    const float angle = std::acos(d);
    // Nearly equal quaternions are blended linearly, to avoid dividing by the sine of an angle
    // near zero.
    glm::quat q = angle < 1e-6f ? qa * (1 - f) + qb * f
                                : (qa * std::sin((1 - f) * angle) + qb * std::sin(f * angle)) /
                                      std::sin(angle);
    q = glm::normalize(q);
    // Returned in file order, x, y, z, w, like the keys it came from.
    return {q.x, q.y, q.z, q.w};
  }
  for (std::size_t k = 0; k < width; ++k) a[k] += (b[k] - a[k]) * f;
  return a;
}

// Evaluates node placements from the file's JSON. Parents come from the children lists, and nodes
// are found by name, a later node with the same name replacing an earlier one. A local placement
// is the node's stored TRS, overridden by any channel of the chosen animation.
class Evaluator {
 public:
  explicit Evaluator(const Gltf& g) : g_(g) {
    const Json& nodes = g.json["nodes"];
    // -1 marks a root node, which ends the walk in Absolute.
    parent_.assign(nodes.items.size(), -1);
    for (std::size_t n = 0; n < nodes.items.size(); ++n) {
      if (nodes[n].Has("children"))
        for (const Json& c : nodes[n]["children"].items)
          parent_[static_cast<std::size_t>(c.number)] = static_cast<int>(n);
      nodeByName_[nodes[n]["name"].text] = static_cast<int>(n);
    }
  }

  int Node(const std::string& name) const {
    auto found = nodeByName_.find(name);
    return found == nodeByName_.end() ? -1 : found->second;
  }
  int Animation(const std::string& name) const {
    for (std::size_t a = 0; a < g_.json["animations"].items.size(); ++a)
      if (g_.json["animations"][a]["name"].text == name) return static_cast<int>(a);
    return -1;
  }

  // An animation index below 0 gives the stored pose. Channels that target another node, or no
  // node, are skipped, and a sampler without interpolation counts as LINEAR, the glTF default.
  Trs Local(int node, int animation, float t) const {
    const Json& n = g_.json["nodes"][static_cast<std::size_t>(node)];
    Trs trs;
    if (n.Has("translation")) {
      auto v = n["translation"].Numbers();
      trs.t = glm::vec3(v[0], v[1], v[2]);
    }
    if (n.Has("rotation")) {
      auto v = n["rotation"].Numbers();
      trs.r = glm::quat(static_cast<float>(v[3]), static_cast<float>(v[0]),
                        static_cast<float>(v[1]), static_cast<float>(v[2]));
    }
    if (n.Has("scale")) {
      auto v = n["scale"].Numbers();
      trs.s = glm::vec3(v[0], v[1], v[2]);
    }
    if (animation < 0) return trs;
    const Json& a = g_.json["animations"][static_cast<std::size_t>(animation)];
    for (const Json& c : a["channels"].items) {
      const Json& target = c["target"];
      if (!target.Has("node") || target["node"].number != node) continue;
      const std::string path = target["path"].text;
      const Json& sampler = a["samplers"][static_cast<std::size_t>(c["sampler"].number)];
      const std::string interpolation =
          sampler.Has("interpolation") ? sampler["interpolation"].text : "LINEAR";
      const auto times = g_.Floats(static_cast<int>(sampler["input"].number));
      const auto values = g_.Floats(static_cast<int>(sampler["output"].number));
      const bool rotation = path == "rotation";
      const auto v = Sample(times, values, rotation ? 4 : 3, interpolation, rotation, t);
      if (path == "translation") trs.t = glm::vec3(v[0], v[1], v[2]);
      if (path == "scale") trs.s = glm::vec3(v[0], v[1], v[2]);
      if (rotation) trs.r = glm::quat(v[3], v[0], v[1], v[2]);
    }
    return trs;
  }

  // Multiplies local matrices up the parent chain, each parent on the left, giving the node's
  // placement relative to the file's roots at time t.
  glm::mat4 Absolute(int node, int animation, float t) const {
    glm::mat4 m = Local(node, animation, t).Matrix();
    for (int p = parent_[static_cast<std::size_t>(node)]; p >= 0;
         p = parent_[static_cast<std::size_t>(p)])
      m = Local(p, animation, t).Matrix() * m;
    return m;
  }

  // The base colour a pointer channel gives the material at t; nothing when none animates it.
  std::optional<glm::vec4> Colour(int material, int animation, float t) const {
    // Only a pointer channel whose KHR_animation_pointer names this material's baseColorFactor
    // counts, and the first one found is used.
    const Json& a = g_.json["animations"][static_cast<std::size_t>(animation)];
    const std::string pointer =
        "/materials/" + std::to_string(material) + "/pbrMetallicRoughness/baseColorFactor";
    for (const Json& c : a["channels"].items) {
      const Json& target = c["target"];
      if (target["path"].text != "pointer" ||
          target["extensions"]["KHR_animation_pointer"]["pointer"].text != pointer)
        continue;
      const Json& sampler = a["samplers"][static_cast<std::size_t>(c["sampler"].number)];
      const auto v = Sample(g_.Floats(static_cast<int>(sampler["input"].number)),
                            g_.Floats(static_cast<int>(sampler["output"].number)), 4,
                            sampler["interpolation"].text, false, t);
      return glm::vec4(v[0], v[1], v[2], v[3]);
    }
    return std::nullopt;
  }

 private:
  // A reference to the Gltf it was built from, which must outlive the evaluator.
  const Gltf& g_;
  std::vector<int> parent_;
  std::map<std::string, int> nodeByName_;
};

// --- worlds

// The editor's scene for an export, its animations sampled from the player.
GltfScene SceneOf(MainScene& scene, TObjAnimations& model) {
  // Uses the editor's camera and light, and QtPictureToPng to turn textures into PNG. Sampling the
  // player's animations can add messages to the scene's warnings.
  GltfScene gltf{&scene.World(),          &scene.GLCamera_Perspective(),
                 &scene.GLLightSource1(), {},
                 QtPictureToPng,          {}};
  gltf.animations = SampleAnimations(model, gltf.warnings);
  return gltf;
}

// A world opened as the editor opens it, with its animations.
struct OpenedWorld {
  // Members are built in declaration order, so context, model and animations can take references
  // to the scene, classes, dialogs and texts declared above them.
  MainScene scene;
  const ClassRegistry classes = EditorClasses();
  SilentDialogs dialogs;
  const MapTexts texts;
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
  TObjAnimations model{scene.World()};
  WorldFileAnimations animations{model, classes};

  explicit OpenedWorld(const fs::path& file) {
    OuvreMonde(scene.World(), file, context, &animations);
    // When the file brought animations, GoToFrame(0, 0) runs before anything is exported or
    // compared, so later matrices start from that pose.
    if (model.Count() > 0) model.GoToFrame(0, 0);
  }
  GltfScene Scene() { return SceneOf(scene, model); }
};

// Creates a child of type T under parent, names it, and returns a reference to the new child.
template <class T>
T& Add(TGLBaseSceneObject& parent, const std::string& name) {
  T& o = parent.AddNewChild<T>();
  o.Name = name;
  return o;
}

// Sets position, direction, up and scale together; scale defaults to 1 on each axis.
void Place(TGLBaseSceneObject& o, glm::vec3 p, glm::vec3 d, glm::vec3 u,
           glm::vec3 s = glm::vec3(1)) {
  o.Position.SetPoint(p);
  o.Direction.SetPoint(d);
  o.Up.SetPoint(u);
  o.Scale.SetPoint(s);
}

// A 4 by 2 picture of one colour with a different top-left pixel, so a rule that clears the
// top-left colour clears that pixel only.
void WritePicture(const fs::path& file, const char* format) {
  QImage image(4, 2, QImage::Format_RGBA8888);
  image.fill(QColor(200, 40, 10));
  image.setPixelColor(0, 0, QColor(0, 0, 255));
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format));
}

// Every object kind, nested groups, a model, pictures (PNG as it is, BMP converted), blending,
// and an animation that moves, turns, scales and colours them, with a sound.
struct FeatureWorld : AnimatedWorld {
  explicit FeatureWorld(const fs::path& folder) {
    WritePicture(folder / "brique.bmp", "BMP");
    WritePicture(folder / "tuile.png", "PNG");
    cube.Material.Texture = {false, (folder / "brique.bmp").string(), TTextureMode::tmDecal, {}};
    sphere.Material.Texture = {
        false, (folder / "tuile.png").string(), TTextureMode::tmModulate, {}};
    cone.Material.FrontProperties.Diffuse = {0.2f, 0.9f, 0.3f, 0.5f};
    cone.Material.BlendingMode = TBlendingMode::bmTransparency;
    TGLDummyCube& inner = Add<TGLDummyCube>(group, "Interieur");
    Add<TGLCylinder>(inner, "Cylindre1").Params.parts = cySides | cyTop;
    Add<TGLTorus>(inner, "Tore1");
    Add<TGLDodecahedron>(group, "Dodeca1");
    Add<TGLTeapot>(scene.World(), "Theiere1");
    // A transparent picture: its top-left colour clear, as the views show it.
    TGLPlane& plane = Add<TGLPlane>(scene.World(), "Plan1");
    plane.Material.BlendingMode = TBlendingMode::bmTransparency;
    plane.Material.Texture = {false, (folder / "brique.bmp").string(), TTextureMode::tmReplace,
                              TTextureImageAlpha::tiaTopLeftPointColorTransparent};
    Add<TGLDisk>(scene.World(), "Disque1").Params.innerRadius = 0.2f;
    Add<TEntree>(scene.World(), "Entree1");
    Add<TRepere>(scene.World(), "Repere1");
    Add<TPassage>(scene.World(), "Passage1");
    Add<TGLCube>(scene.World(), "Cache").Visible = false;
    TMyFreeForm& model3d = Add<TMyFreeForm>(scene.World(), "Modele1");
    SilentDialogs dialogs;
    EXPECT_TRUE(model3d.Load(fs::path(ZELMOR_TEST_DATA) / "models" / "two_groups.obj", dialogs,
                             MapTexts()));
    Add<TGLSphere>(model3d, "SurLeModele");

    model.AddAnimation("Tour");
    Place(cube, {0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    CaptureFrame(0, 800);
    Place(cube, {2, 1, 0}, {1, 0, 0.2f}, {0, 1, 0.3f}, {1, 2, 1});
    Place(group, {0, 1, -1}, {-1, 0, -0.1f}, {0, 0.8f, 0.6f});
    cone.Material.FrontProperties.Diffuse = {0.9f, 0.1f, 0.1f, 0.2f};
    CaptureFrame(0, 0);  // a jump
    Place(group, {0, 2, -1}, {0, 0, -1}, {0, 1, 0});
    CaptureFrame(0, 1200);
    model.Animations[0].Loop = true;
    // The sound is attached at frame 1; the export test expects it in the file with startFrame 1
    // and a start time of 0.8.
    model.Animations[0].SetSound(test::MakeWav(), 1);

    model.AddAnimation("Aller");  // once, then the first
    Place(cone, {0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    CaptureFrame(1, 500);
    Place(cone, {-3, 0, 4}, {0, -1, 0.01f}, {1, 0, 0}, {0.5f, 0.5f, 0.5f});
    CaptureFrame(1, 500);
    model.Animations[1].Vitesse = 2.5f;
    model.AddAnimation("Vide");  // no frames: left out, said so
    model.GoToFrame(0, 0);
  }
  GltfScene Scene() { return SceneOf(scene, model); }
};

// --- the tests

TEST(GltfExport, ValidatorAcceptsTheExampleWorldsAndEveryFeature) {
  TempDir dir;
  for (const char* world : {"Maison.bjt", "Theieres.bjt", "SystemeSolaire.anm"}) {
    for (const char* extension : {".glb", ".gltf"}) {
      const fs::path out = dir / (fs::path(world).stem().string() + extension);
      const test::RunResult run = test::RunZelmor(
          {"--export-gltf", (Examples() / world).string(), out.string()}, dir.path());
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      ExpectValid(out);
    }
  }
  FeatureWorld features(dir.path());
  for (const char* name : {"features.glb", "features.gltf"}) {
    const auto warnings = ExporteGltf(features.Scene(), dir / name);
    // The frameless Vide animation must give the only warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "animation \"Vide\" has no frames: left out");
    ExpectValid(dir / name);
  }
  // The .gltf's pictures and buffer are beside it, as PNG; the transparent picture's top-left
  // colour is clear wherever it shows, and its material blends.
  const Gltf side = ReadGltf(dir / "features.gltf");
  ASSERT_EQ(side.json["images"].items.size(), 3u);
  for (const Json& image : side.json["images"].items) {
    const std::string bytes = test::ReadFile(dir / image["uri"].text);
    // Checks the PNG signature rather than the file name, so the BMP texture must have been
    // converted.
    EXPECT_EQ(bytes.substr(1, 3), "PNG") << image["uri"].text;
  }
  const Evaluator sideNodes(side);
  // Finds Plan1's node by name, then its mesh, then the material of its first primitive.
  const Json& planeMesh = side.json["meshes"][static_cast<std::size_t>(
      side.json["nodes"][static_cast<std::size_t>(sideNodes.Node("Plan1"))]["mesh"].number)];
  const Json& planeMaterial =
      side.json["materials"]
               [static_cast<std::size_t>(planeMesh["primitives"][0]["material"].number)];
  EXPECT_EQ(planeMaterial["alphaMode"].text, "BLEND");
  // The base colour factor is white, so the texture alone gives the plane its colour and alpha.
  EXPECT_EQ(planeMaterial["pbrMetallicRoughness"]["baseColorFactor"].Numbers(),
            (std::vector<double>{1, 1, 1, 1}));
  const Json& texture = side.json["textures"][static_cast<std::size_t>(
      planeMaterial["pbrMetallicRoughness"]["baseColorTexture"]["index"].number)];
  const QImage clear(QString::fromStdString(
      (dir / side.json["images"][static_cast<std::size_t>(texture["source"].number)]["uri"].text)
          .string()));
  ASSERT_FALSE(clear.isNull());
  // Pixel (0,0) held the top-left colour and is now transparent; (1,1) holds the other colour and
  // stays opaque.
  EXPECT_EQ(clear.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(clear.pixelColor(1, 1).alpha(), 255);
  // The hidden cube and the sound are in the file; the animation that says nothing is not.
  const Gltf g = ReadGltf(dir / "features.glb");
  Evaluator e(g);
  // The hidden cube keeps its node but gets no mesh.
  EXPECT_FALSE(g.json["nodes"][static_cast<std::size_t>(e.Node("Cache"))].Has("mesh"));
  EXPECT_TRUE(g.json["nodes"][static_cast<std::size_t>(e.Node("Plan1"))].Has("mesh"));
  EXPECT_EQ(e.Animation("Vide"), -1);
  const Json& sound =
      g.json["animations"][static_cast<std::size_t>(e.Animation("Tour"))]["extras"]["sound"];
  // The sound starts at frame 1, 0.8 seconds in, and its bytes sit in the binary chunk behind a
  // buffer view and must equal the WAV written into the animation.
  EXPECT_EQ(sound["startFrame"].number, 1);
  EXPECT_NEAR(sound["startTime"].number, 0.8, 1e-6);
  const Json& view = g.json["bufferViews"][static_cast<std::size_t>(sound["bufferView"].number)];
  EXPECT_EQ(g.bin.substr(static_cast<std::size_t>(view["byteOffset"].number),
                         static_cast<std::size_t>(view["byteLength"].number)),
            test::MakeWav());
}

// Cubes of one shape must share a single mesh, so only nodes grow with the count.
TEST(GltfExport, ObjectsOfOneShapeShareOneMesh) {
  TempDir dir;
  auto exportCubes = [&](int count, bool secondColour) {
    TGLDummyCube world;
    for (int i = 0; i < count; ++i) {
      TGLCube& cube = Add<TGLCube>(world, "Cube" + std::to_string(i));
      // 100 cubes per row; for example, i = 250 is placed at x 50, z 2.
      cube.Position.SetPoint(static_cast<float>(i % 100), 0, static_cast<float>(i / 100));
    }
    if (secondColour)
      As<TGLCube>(world.Children().back().get())->Material.FrontProperties.Diffuse = {1, 0, 0, 1};
    const fs::path file = dir / ("cubes" + std::to_string(count) + ".glb");
    // No camera, light or picture converter: only geometry is exported.
    ExporteGltf({&world, nullptr, nullptr, {}, nullptr, {}}, file);
    return file;
  };
  const fs::path big = exportCubes(20000, false);
  const Gltf g = ReadGltf(big);
  EXPECT_EQ(g.json["nodes"].items.size(), 20000u);
  EXPECT_EQ(g.json["meshes"].items.size(), 1u);
  // One mesh means one set of positions, normals and indices, whatever the number of nodes.
  EXPECT_EQ(g.json["accessors"].items.size(), 3u);  // positions, normals, indices
  // Size grows by the nodes: the second 10,000 cubes cost what nodes cost.
  const auto smallSize = fs::file_size(exportCubes(10000, false));
  // The 10000 extra cubes must add less than 120 bytes each, that is under 1,200,000 bytes in all.
  EXPECT_LT(fs::file_size(big) - smallSize, 10000u * 120u);
  ExpectValid(big);

  // Another colour is another mesh over the same vertices.
  const Gltf two = ReadGltf(exportCubes(3, true));
  ASSERT_EQ(two.json["meshes"].items.size(), 2u);
  ASSERT_EQ(two.json["materials"].items.size(), 2u);
  // Both meshes' POSITION attributes name the same accessor index.
  EXPECT_EQ(two.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"].number,
            two.json["meshes"][1]["primitives"][0]["attributes"]["POSITION"].number);
}

// A picture wraps a sphere once: no triangle spans the longitude seam (the whole picture squeezed
// into one strip), and the seam's copies keep the sphere's points and normals.
TEST(GltfExport, SphereTextureCoordinatesDoNotCrossTheSeam) {
  TGLSphere sphere;
  const auto mesh = sphere.Triangulation();
  const GltfGeometry g = BuildGltfGeometry(*mesh, UvMapping::Spherical);
  ASSERT_EQ(g.texCoords.size(), g.positions.size());
  // Vertices on the seam are duplicated with other texture coordinates, so there are more
  // positions but the same number of indices.
  EXPECT_GT(g.positions.size(), mesh->positions.size());
  EXPECT_EQ(g.indices.size(), mesh->indices.size());
  // For each triangle, the u coordinates of its three corners must span at most half the picture,
  // and each corner must keep the position of the source triangle's matching corner.
  for (std::size_t t = 0; t < g.indices.size(); t += 3) {
    float lo = 2, hi = -1;
    for (std::size_t k = 0; k < 3; ++k) {
      const glm::vec2 uv = g.texCoords[g.indices[t + k]];
      lo = std::min(lo, uv.x);
      hi = std::max(hi, uv.x);
      EXPECT_EQ(g.positions[g.indices[t + k]], mesh->positions[mesh->indices[t + k]]);
    }
    EXPECT_LE(hi - lo, 0.5f) << "triangle " << t / 3;
  }
}

// Works out the triangle count and world-space bounding box of the cube, sphere and torus from
// their triangulations and absolute matrices, then compares them and the colours with what assimp
// reads back.
TEST(GltfExport, RoundTripThroughTheModelImport) {
  TempDir dir;
  TGLDummyCube world;
  TGLCube& cube = Add<TGLCube>(world, "Cube1");
  Place(cube, {1, 2, 3}, {1, 0, 1}, {0, 1, 0}, {2, 1, 1});
  cube.Material.FrontProperties.Diffuse = {1, 0, 0, 1};
  TGLDummyCube& group = Add<TGLDummyCube>(world, "Groupe");
  Place(group, {-4, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 3, 1});
  TGLSphere& sphere = Add<TGLSphere>(group, "Sphere1");
  sphere.Position.SetPoint(0, 1, 0);
  sphere.Material.FrontProperties.Diffuse = {0, 0, 1, 1};
  Add<TGLTorus>(world, "Tore1").Material.FrontProperties.Diffuse = {0, 1, 0, 1};

  std::size_t triangles = 0;
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const TGLBaseSceneObject* o :
       {static_cast<TGLBaseSceneObject*>(&cube), static_cast<TGLBaseSceneObject*>(&sphere),
        world.Children().back().get()}) {
    const auto mesh = o->Triangulation();
    triangles += mesh->indices.size() / 3;
    for (const glm::vec3& p : mesh->positions) {
      const glm::vec3 w(o->AbsoluteMatrix() * glm::vec4(p, 1));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
  }

  const fs::path file = dir / "monde.glb";
  ExporteGltf({&world, nullptr, nullptr, {}, nullptr, {}}, file);
  // assimp's own glTF 2.0 reader, every node's placement applied to its vertices.
  Assimp::Importer importer;
  // aiProcess_PreTransformVertices bakes node placements into the vertices, so the vertex bounds
  // are world bounds.
  const aiScene* read = importer.ReadFile(file.string(), aiProcess_PreTransformVertices);
  ASSERT_NE(read, nullptr) << importer.GetErrorString();
  std::size_t readTriangles = 0;
  glm::vec3 readLo(1e30f), readHi(-1e30f);
  std::vector<glm::vec4> colours;
  for (unsigned m = 0; m < read->mNumMeshes; ++m) {
    const aiMesh& mesh = *read->mMeshes[m];
    readTriangles += mesh.mNumFaces;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const glm::vec3 p(mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z);
      readLo = glm::min(readLo, p);
      readHi = glm::max(readHi, p);
    }
    aiColor4D colour;
    // Materials without a base colour are skipped; each expected colour must be among those found,
    // in any order.
    if (read->mMaterials[mesh.mMaterialIndex]->Get(AI_MATKEY_BASE_COLOR, colour) ==
        aiReturn_SUCCESS)
      colours.emplace_back(colour.r, colour.g, colour.b, colour.a);
  }
  EXPECT_EQ(readTriangles, triangles);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(readLo[axis], lo[axis], 1e-4f) << axis;
    EXPECT_NEAR(readHi[axis], hi[axis], 1e-4f) << axis;
  }
  for (const glm::vec4 expected :
       {glm::vec4(1, 0, 0, 1), glm::vec4(0, 0, 1, 1), glm::vec4(0, 1, 0, 1)})
    EXPECT_NE(std::find(colours.begin(), colours.end(), expected), colours.end())
        << expected.r << " " << expected.g << " " << expected.b;
}

// The angle between two directions, in degrees; zero when one of them is nothing.
double AngleBetween(glm::vec3 a, glm::vec3 b) {
  // Guards against normalizing a zero vector, which would give NaN.
  if (glm::length(a) < 1e-6f || glm::length(b) < 1e-6f) return 0;
  // Clamping keeps rounding errors inside acos's domain.
  const double c =
      std::clamp(static_cast<double>(glm::dot(glm::normalize(a), glm::normalize(b))), -1.0, 1.0);
  return std::acos(c) * 180 / 3.14159265358979;
}

// Plays every animation of the world with the player and with the file's channels, 50 times
// per loop, and compares where every object is and how it is turned (and its colour).
void ExpectViewerPlaysThePlayer(TObjAnimations& model, TGLBaseSceneObject& world,
                                const fs::path& file) {
  // Collects every descendant of world depth-first, leaving out world itself, and records their
  // matrices before the file is read.
  std::vector<std::pair<TGLBaseSceneObject*, glm::mat4>> before;
  std::vector<TGLBaseSceneObject*> objects;
  std::vector<TGLBaseSceneObject*> stack{&world};
  while (!stack.empty()) {
    TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    if (o != &world) objects.push_back(o);
    for (const auto& c : o->Children()) stack.push_back(c.get());
  }
  for (TGLBaseSceneObject* o : objects) before.emplace_back(o, o->AbsoluteMatrix());

  const Gltf g = ReadGltf(file);
  // The export leaves the world where it was.
  for (const auto& [o, m] : before) EXPECT_EQ(o->AbsoluteMatrix(), m) << o->Name;
  Evaluator e(g);
  // Multiplying by the inverse of the world's matrix puts the player's placements relative to the
  // world object, the frame the evaluator's root-to-node products are in.
  const glm::mat4 toWorld = glm::inverse(world.AbsoluteMatrix());
  int compared = 0;
  for (int a = 0; a < model.Count(); ++a) {
    const TObjAnimation& animation = model.Animations[static_cast<std::size_t>(a)];
    if (!animation.HasFrames()) continue;
    const AnimationTimeline timeline = TimelineOf(animation);
    // The file's animations are matched to the player's by name; animations without frames were
    // skipped above because the export leaves them out.
    const int index = e.Animation(animation.Nom);
    ASSERT_GE(index, 0) << animation.Nom;
    // The world's size: the extent of the objects' places over the loop.
    std::vector<std::vector<glm::mat4>> player;
    glm::vec3 lo(1e30f), hi(-1e30f);
    const int samples = 50;
    for (int i = 0; i <= samples; ++i) {
      // For a looping timeline the sample at the full duration is dropped, giving 50 samples
      // instead of 51.
      if (i == samples && timeline.loops) break;
      ShowAnimationAt(model, a, timeline, timeline.duration * i / samples);
      player.emplace_back();
      for (TGLBaseSceneObject* o : objects) {
        player.back().push_back(toWorld * o->AbsoluteMatrix());
        lo = glm::min(lo, glm::vec3(player.back().back()[3]));
        hi = glm::max(hi, glm::vec3(player.back().back()[3]));
      }
    }
    // The position tolerance scales with how far objects move, with a floor of 1. For example, an
    // extent of 20 allows 0.002.
    const float size = std::max(glm::length(hi - lo), 1.0f);
    for (std::size_t i = 0; i < player.size(); ++i) {
      // The same times as the first pass, so player[i] holds the player's state at this t.
      const double t = timeline.duration * static_cast<double>(i) / samples;
      // The player is shown again at t, so the object's current diffuse colour below belongs to
      // this sample.
      ShowAnimationAt(model, a, timeline, t);
      for (std::size_t k = 0; k < objects.size(); ++k) {
        const int node = e.Node(objects[k]->Name);
        // Objects whose names match no node are not compared.
        if (node < 0) continue;
        const glm::mat4 viewer = e.Absolute(node, index, static_cast<float>(t));
        const glm::mat4& expected = player[i][k];
        EXPECT_LE(glm::length(glm::vec3(viewer[3]) - glm::vec3(expected[3])), 1e-4f * size)
            << animation.Nom << " " << objects[k]->Name << " at " << t;
        // Each axis column's direction must agree within 0.1 degree; the angle ignores differences
        // in length along an axis.
        for (int axis = 0; axis < 3; ++axis)
          EXPECT_LE(AngleBetween(glm::vec3(viewer[axis]), glm::vec3(expected[axis])), 0.1)
              << animation.Nom << " " << objects[k]->Name << " axis " << axis << " at " << t;
        const Json& n = g.json["nodes"][static_cast<std::size_t>(node)];
        // Colour is compared only for mesh objects whose material has a pointer channel in this
        // animation.
        if (const auto* custom = As<TGLCustomSceneObject>(objects[k]); custom && n.Has("mesh")) {
          const Json& mesh = g.json["meshes"][static_cast<std::size_t>(n["mesh"].number)];
          const auto colour = e.Colour(static_cast<int>(mesh["primitives"][0]["material"].number),
                                       index, static_cast<float>(t));
          if (colour) {
            const glm::vec4 d = custom->Material.FrontProperties.Diffuse;
            EXPECT_LE(glm::length(*colour - d), 1e-4f) << objects[k]->Name << " colour at " << t;
          }
        }
        ++compared;
      }
    }
  }
  // Fails when no object was ever compared, so an empty match cannot pass.
  EXPECT_GT(compared, 0);
}

TEST(GltfAnimation, ViewerPlaysWhatThePlayerShows) {
  TempDir dir;
  {
    // The opened world lives only in this block and is destroyed before the feature world is
    // built.
    OpenedWorld opened(Examples() / "SystemeSolaire.anm");
    ASSERT_GT(opened.model.Count(), 0);
    ExporteGltf(opened.Scene(), dir / "systeme.glb");
    ExpectViewerPlaysThePlayer(opened.model, opened.scene.World(), dir / "systeme.glb");
  }
  FeatureWorld features(dir.path());
  ExporteGltf(features.Scene(), dir / "features.glb");
  ExpectViewerPlaysThePlayer(features.model, features.scene.World(), dir / "features.glb");
  // The colour animation is in the file.
  const Gltf g = ReadGltf(dir / "features.glb");
  ASSERT_TRUE(g.json.Has("extensionsUsed"));
  // The colour animation makes KHR_animation_pointer the first extension listed as used.
  EXPECT_EQ(g.json["extensionsUsed"][0].text, "KHR_animation_pointer");
}

TEST(GltfExport, AFailedExportKeepsTheOldFile) {
  TempDir dir;
  TGLDummyCube world;
  Add<TGLCube>(world, "Cube1");
  const fs::path file = dir / "monde.gltf";
  test::WriteFile(file, "old");
  // The hook makes the save fail at its rename step, so the export throws FileError and the old
  // content must still be there.
  SetSaveFaultHook([](SaveStep step) { return step == SaveStep::Rename; });
  EXPECT_THROW(ExporteGltf({&world, nullptr, nullptr, {}, nullptr, {}}, file), FileError);
  // Reset so later saves in the process run normally.
  SetSaveFaultHook(nullptr);
  EXPECT_EQ(test::ReadFile(file), "old");
  // A picture that cannot be read is said, and the object is left untextured.
  TGLCube& cube = *As<TGLCube>(world.Children().front().get());
  test::WriteFile(dir / "abime.bmp", "BM not a picture");
  cube.Material.Texture = {false, (dir / "abime.bmp").string(), TTextureMode::tmDecal, {}};
  // A damaged BMP must give exactly one warning that names the file, leave out images entirely,
  // and still produce a valid file.
  const auto warnings = ExporteGltf({&world, nullptr, nullptr, {}, QtPictureToPng, {}}, file);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("abime.bmp"), std::string::npos);
  EXPECT_FALSE(ReadGltf(file).json.Has("images"));
  ExpectValid(file);
}

}  // namespace
}  // namespace zelmor
