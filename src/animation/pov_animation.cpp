#include "animation/pov_animation.h"

#include <cmath>
#include <set>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "animation/animation_timeline.h"
#include "base/file_error.h"
#include "base/safe_file.h"
#include "persistence/pov_export.h"
#include "scene/primitives.h"

namespace zelmor {

namespace {

constexpr std::string_view kCrLf = "\r\n";
// Pictures times objects above this make a scene of some hundred megabytes: refused.
constexpr std::int64_t kMaxSamples = 2'000'000;

// Up to 6 decimals, trailing zeros dropped: positions within a micrometre of a unit.
std::string Number(double value) {
  if (!std::isfinite(value)) value = 0;  // a damaged world must not break the scene's syntax
  std::string text = PovNumber(value, 6);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string Vector(std::initializer_list<double> values) {
  std::string text = "<";
  for (const double v : values) {
    if (text.size() > 1) text += ", ";
    text += Number(v);
  }
  return text + ">";
}

// The primitive at the object's own size, in its own axes. Every one is symmetric in z, so it
// reads the same in POV-Ray's frame, where z is reversed.
std::string Primitive(const TGLBaseSceneObject& object) {
  if (const auto* cube = As<TGLCube>(&object)) {
    const CubeParams& p = cube->Params;
    return "box { " + Vector({-p.width / 2.0, -p.height / 2.0, -p.depth / 2.0}) + ", " +
           Vector({p.width / 2.0, p.height / 2.0, p.depth / 2.0});
  }
  if (const auto* sphere = As<TGLSphere>(&object))
    return "sphere { <0, 0, 0>, " + Number(sphere->Params.radius);
  // Both stand along their y axis, centred; the cone's tip is at the top.
  if (const auto* cylinder = As<TGLCylinder>(&object)) {
    const CylinderParams& p = cylinder->Params;
    return "cone { " + Vector({0, -p.height / 2.0, 0}) + ", " + Number(p.bottomRadius) + ", " +
           Vector({0, p.height / 2.0, 0}) + ", " + Number(p.topRadius);
  }
  if (const auto* cone = As<TGLCone>(&object)) {
    const ConeParams& p = cone->Params;
    return "cone { " + Vector({0, p.height / 2.0, 0}) + ", 0, " + Vector({0, -p.height / 2.0, 0}) +
           ", " + Number(p.bottomRadius);
  }
  // POV-Ray's torus lies in its xz plane, ours in the xy plane.
  if (const auto* torus = As<TGLTorus>(&object))
    return "torus { " + Number(torus->Params.majorRadius) + ", " +
           Number(torus->Params.minorRadius) + " rotate <90, 0, 0>";
  return {};
}

struct Exported {
  const TGLCustomSceneObject* object = nullptr;
  std::string name;
  std::string primitive;
  std::vector<std::string> placements;  // one "{...}" per picture
  std::vector<std::string> colours;     // one "<r, g, b, f>" per picture
};

// The shown objects of the tree that have a primitive, from the last child to the first as the
// still export writes them.
void Collect(const TGLBaseSceneObject& object, std::vector<Exported>& out,
             std::set<std::string>& names) {
  if (!object.Visible) return;  // hides the whole subtree, as in the views
  const auto* custom = As<TGLCustomSceneObject>(&object);
  std::string primitive = Primitive(object);
  if (custom && !primitive.empty()) {
    // Names are unique in a world, but two may give the same identifier.
    std::string name = PovName(object.Name);
    for (int n = 2; !names.insert(name).second; ++n)
      name = PovName(object.Name) + "_" + std::to_string(n);
    out.push_back({custom, std::move(name), std::move(primitive), {}, {}});
  }
  for (int i = object.Count() - 1; i >= 0; --i) Collect(object.Child(i), out, names);
}

// The twelve numbers of POV-Ray's `matrix` that place the object as its absolute matrix M does,
// seen in POV-Ray's frame: F M F with F reversing z. Rows are the images of x, y, z and the
// origin.
std::string Placement(const glm::mat4& m) {
  glm::mat4 placed = m;
  // A flat (zero-scale) object: POV-Ray refuses a singular matrix, so it becomes a speck.
  if (std::fabs(glm::determinant(glm::mat3(m))) < 1e-18f) {
    placed = glm::mat4(1e-6f);
    placed[3] = m[3];
  }
  const glm::vec4 x = placed[0], y = placed[1], z = placed[2], o = placed[3];
  std::string text = "{";
  const double values[12] = {x.x, x.y, -x.z, y.x, y.y, -y.z, -z.x, -z.y, z.z, o.x, o.y, -o.z};
  for (int i = 0; i < 12; ++i) {
    if (i > 0) text += ", ";
    text += Number(values[i]);
  }
  return text + "}";
}

std::string Colour(const TGLCustomSceneObject& object) {
  const glm::vec4& d = object.Material.FrontProperties.Diffuse;
  return Vector({d.r, d.g, d.b, 1.0 - d.a});
}

bool AllSame(const std::vector<std::string>& values) {
  for (const std::string& v : values)
    if (v != values.front()) return false;
  return true;
}

// The camera as the perspective view draws: from the view matrix (its target and up axis), with
// the view's half-height at unit distance and the picture's own aspect.
std::string CameraText(const TGLCamera& camera) {
  const glm::mat4 frame = glm::inverse(camera.ViewMatrix());
  const glm::vec3 eye(frame[3]), up(frame[1]), back(frame[2]);
  const glm::vec3 at = eye - back;
  auto point = [](const glm::vec3& p) { return Vector({p.x, p.y, -p.z}); };
  const std::string h = Number(camera.HalfHeightFactor());
  std::string text = "camera {";
  text += kCrLf;
  if (camera.CameraStyle == TGLCameraStyle::csPerspective) {
    text += "  perspective";
    text += kCrLf;
    text += "  location " + point(eye);
    text += kCrLf;
    text += "  up y";
    text += kCrLf;
    text += "  right x*image_width/image_height";
    text += kCrLf;
    text += "  sky " + point(up);
    text += kCrLf;
    text += "  angle degrees(2*atan(" + h + "*image_width/image_height))";
  } else {
    text += "  orthographic";
    text += kCrLf;
    text += "  location " + point(eye);
    text += kCrLf;
    text += "  up y*2*" + h;
    text += kCrLf;
    text += "  right x*2*" + h + "*image_width/image_height";
    text += kCrLf;
    text += "  sky " + point(up);
  }
  text += kCrLf;
  text += "  look_at " + point(at);
  text += kCrLf;
  text += "}";
  text += kCrLf;
  return text;
}

}  // namespace

std::string PovAnimation::Ini(const std::string& sceneFileName, int width, int height) const {
  std::string text = "; POV-Ray animation: povray this.ini (frames 0 to " +
                     std::to_string(frames - 1) + ", " + std::to_string(fps) +
                     " per second; +SF and +EF render a part of them)\r\n";
  text += "Input_File_Name=\"" + sceneFileName + "\"\r\n";
  text += "Initial_Frame=0\r\n";
  text += "Final_Frame=" + std::to_string(frames - 1) + "\r\n";
  text += "Initial_Clock=0\r\n";
  text += "Final_Clock=" + Number(static_cast<double>(frames - 1) / fps) + "\r\n";
  text += "Width=" + std::to_string(width) + "\r\n";
  text += "Height=" + std::to_string(height) + "\r\n";
  return text;
}

PovAnimation PovAnimationText(TObjAnimations& model, int index, const TGLBaseSceneObject& world,
                              const TGLCamera& camera, const TGLLightSource& light,
                              std::uint32_t backgroundColor, int fps, const std::string& source) {
  if (!model.ValidAnimation(index)) throw FileError(source, "has no such animation");
  const TObjAnimation& animation = model.Animations[static_cast<std::size_t>(index)];
  const std::string named = "animation \"" + animation.Nom + "\"";
  if (!animation.HasFrames()) throw FileError(source, named + " has no frames");
  if (!(animation.Vitesse > 0)) throw FileError(source, named + " does not play: its speed is 0");
  if (fps < 1) throw FileError(source, "the pictures per second must be at least 1");
  const AnimationTimeline timeline = TimelineOf(animation);

  std::vector<Exported> objects;
  std::set<std::string> names;
  for (int i = world.Count() - 1; i >= 0; --i) Collect(world.Child(i), objects, names);
  PovAnimation result;
  result.fps = fps;
  result.frames = timeline.PictureCount(fps);
  const auto perPicture = static_cast<std::int64_t>(std::max<std::size_t>(objects.size(), 1));
  if (result.frames > kMaxSamples / perPicture)
    throw FileError(source, named + " is too long to export");

  // Frames are applied one by one: each must be whole.
  model.Expand();
  for (std::int64_t k = 0; k < result.frames; ++k) {
    ShowAnimationAt(model, index, timeline, static_cast<double>(k) / fps);
    for (Exported& e : objects) {
      e.placements.push_back(Placement(e.object->AbsoluteMatrix()));
      e.colours.push_back(Colour(*e.object));
    }
  }
  model.GoToFrame(index, 0);

  std::string& text = result.scene;
  text = PovPreamble(light, backgroundColor);
  text += CameraText(camera);
  text += kCrLf;
  // The picture shown at `clock` seconds: the nearest one, within the animation.
  text += "#declare Zelmor_Picture = min(max(floor(clock * " + std::to_string(fps) +
          " + 0.5), 0), " + std::to_string(result.frames - 1) + ");";
  text += kCrLf;
  text += kCrLf;
  const std::string count = std::to_string(result.frames);
  for (const Exported& e : objects) {
    const bool moves = !AllSame(e.placements), recolours = !AllSame(e.colours);
    if (moves) {
      text += "#declare " + e.name + "_Placement = array[" + count + "][12] {";
      text += kCrLf;
      for (std::size_t k = 0; k < e.placements.size(); ++k) {
        text += "  " + e.placements[k] + (k + 1 < e.placements.size() ? "," : "");
        text += kCrLf;
      }
      text += "}";
      text += kCrLf;
    }
    if (recolours) {
      text += "#declare " + e.name + "_Colour = array[" + count + "] {";
      text += kCrLf;
      for (std::size_t k = 0; k < e.colours.size(); ++k) {
        text += "  " + e.colours[k] + (k + 1 < e.colours.size() ? "," : "");
        text += kCrLf;
      }
      text += "}";
      text += kCrLf;
    }
    text += e.primitive;
    text += kCrLf;
    text += "  pigment { color rgbf " +
            (recolours ? e.name + "_Colour[Zelmor_Picture]" : e.colours.front()) + " }";
    text += kCrLf;
    if (moves) {
      std::string cells;
      for (int i = 0; i < 12; ++i)
        cells += (i ? ", " : "") + e.name + "_Placement[Zelmor_Picture][" + std::to_string(i) + "]";
      text += "  matrix <" + cells + ">";
    } else {
      const std::string& p = e.placements.front();
      text += "  matrix <" + p.substr(1, p.size() - 2) + ">";
    }
    text += kCrLf;
    text += "}";
    text += kCrLf;
    text += kCrLf;
  }
  return result;
}

void ExportePOVAnimation(TObjAnimations& model, int index, const TGLBaseSceneObject& world,
                         const TGLCamera& camera, const TGLLightSource& light,
                         const std::filesystem::path& path, std::uint32_t backgroundColor, int fps,
                         const std::string& source) {
  // The scene's name goes into the .ini between quotes, one setting a line.
  const std::string name = path.filename().string();
  for (const char c : name)
    if (c == '"' || c == '\r' || c == '\n' || c == ';')
      throw FileError(path.string(), "a POV-Ray .ini cannot name this file");
  const PovAnimation animation =
      PovAnimationText(model, index, world, camera, light, backgroundColor, fps, source);
  std::filesystem::path ini = path;
  ini.replace_extension(".ini");
  if (ini == path) throw FileError(path.string(), "the scene cannot be named .ini");
  WriteFileSafely(path, animation.scene);
  WriteFileSafely(ini, animation.Ini(name));
}

}  // namespace zelmor
