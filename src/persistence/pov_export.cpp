#include "persistence/pov_export.h"

#include <charconv>
#include <string_view>

#include "base/safe_file.h"
#include "persistence/pov_angles.h"
#include "scene/primitives.h"

namespace zelmor {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Number patterns of the scene text: "%f" is written with 2 decimals here.
std::string F(double v) {
  return PovNumber(v, 2);
}
std::string F3(double v) {
  return PovNumber(v, 3);
}
// Angles keep three decimals, without trailing zeros: whole degrees read as before, and an
// object turned by a fraction of a degree keeps its orientation.
std::string Angle(double v) {
  std::string text = PovNumber(v, 3);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// A size as the shortest text that reads back as the same single-precision value ("0.4").
std::string Size(float v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

// "<a, b, c>" with one formatter for the three numbers.
template <class Format>
std::string Triple(Format format, double a, double b, double c) {
  return "<" + format(a) + ", " + format(b) + ", " + format(c) + ">";
}

// POV-Ray is left-handed: z is written reversed.
std::string PovPoint3(const glm::vec3& p) {
  return Triple(F3, p.x, p.y, -p.z);
}

std::string PrimitiveText(const TGLBaseSceneObject& object) {
  // Tested in this order, so a class derived from one of them counts as that one (the
  // octahedron and the marker spheres are spheres). Sizes are fixed but for the torus's radii,
  // which the mesh export and the views use too: one torus looks the same everywhere.
  if (Is<TGLCube>(object)) return "box { <-0.5, -0.5, -0.5> <0.5, 0.5, 0.5>";
  if (Is<TGLSphere>(object)) return "sphere { <0, 0, 0>, 0.5";
  if (Is<TGLCylinder>(object)) return "cylinder { <-0.5, 0, 0>, <0.5, 0, 0>, 0.5 rotate <0, 0, 90>";
  if (Is<TGLCone>(object)) return "cone { <0, 0.5, 0>, 0.0, <0, -0.5, 0>, 0.5";
  // POV-Ray's torus lies in its xz plane, ours in the xy plane.
  if (const auto* torus = As<TGLTorus>(&object))
    return "torus { " + Size(torus->Params.majorRadius) + ", " + Size(torus->Params.minorRadius) +
           " rotate <90, 0, 0>";
  return {};
}

}  // namespace

std::string PovName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(c >= '0' && c <= '9')) c = '_';
  }
  if (out.empty() || (out.front() >= '0' && out.front() <= '9')) out.insert(0, 1, '_');
  return out;
}

namespace {

std::string LightItem(const TGLLightSource& light) {
  const glm::vec4& c = light.Diffuse;
  std::string item = "light_source { " + PovPoint3(light.AbsolutePosition());
  item += kCrLf;
  item += " color rgb " + Triple(F, c.r, c.g, c.b);
  item += kCrLf;
  item += "}";
  item += kCrLf;
  return item;
}

}  // namespace

std::string PovNumber(double value, int decimals) {
  char buffer[400];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";  // 400 characters hold any double with up to 3 decimals
  std::string text(buffer, end);
  // Negated zeros are frequent (the z of an object at z = 0, the first angle of an unturned
  // object) and a tiny negative value rounds to the same text: "-0.000" reads as noise, so a
  // number that shows only zeros is written without its minus sign.
  if (!text.empty() && text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
    text.erase(0, 1);
  return text;
}

void ObjetPOV(const TGLBaseSceneObject& object, std::vector<std::string>& items) {
  const std::string primitive = PrimitiveText(object);
  const auto* custom = As<TGLCustomSceneObject>(&object);
  if (!primitive.empty() && custom) {
    const glm::vec4& d = custom->Material.FrontProperties.Diffuse;
    const glm::vec3 angles = AnglesPOV(object);
    // The written scale is the object's own: the scales of enclosing groups move it (through
    // its absolute position) but do not resize it, as the exported scenes always have.
    const std::string name = PovName(object.Name);
    std::string item = "#declare " + name + " =";
    item += kCrLf;
    item += primitive;
    item += kCrLf;
    item += "  pigment { color rgbf <" + F(d.r) + ", " + F(d.g) + ", " + F(d.b) + ", " +
            F(1.0f - d.a) + "> }";
    item += kCrLf;
    item += "  scale " + Triple(F3, object.Scale.X(), object.Scale.Y(), object.Scale.Z());
    item += kCrLf;
    item += "  rotate " + Triple(Angle, angles.x, angles.y, angles.z);
    item += kCrLf;
    item += "  translate " + PovPoint3(object.AbsolutePosition());
    item += kCrLf;
    item += "}";
    item += kCrLf;
    item += name;
    items.push_back(std::move(item));
    items.emplace_back("\r\n\r\n");
  }
  for (int i = object.Count() - 1; i >= 0; --i) ObjetPOV(object.Child(i), items);
}

namespace {

// The items before the camera: header, ambient light, background, the light twice.
void AppendPreambleItems(const TGLLightSource& light, std::uint32_t backgroundColor,
                         std::vector<std::string>& items) {
  items.emplace_back("// povray code generated by povexport.py\r\n#include \"colors.inc\"");
  items.emplace_back("\r\n\r\n");
  items.push_back("global_settings { ambient_light rgb " + Triple(F, 1, 1, 1) + " }\r\n");
  items.emplace_back("\r\n\r\n");
  const double red = (backgroundColor & 0xFFu) / 255.0;
  const double green = ((backgroundColor >> 8) & 0xFFu) / 255.0;
  const double blue = ((backgroundColor >> 16) & 0xFFu) / 255.0;
  items.push_back("background { color rgb " + Triple(F, red, green, blue) + " }\r\n");
  items.emplace_back("\r\n\r\n");
  // Two identical light sources at the same place, as the exported scenes always had.
  items.push_back(LightItem(light));
  items.push_back(LightItem(light));
  items.emplace_back("\r\n\r\n");
}

std::string JoinItems(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += item;
    text += kCrLf;
  }
  return text;
}

}  // namespace

std::string PovPreamble(const TGLLightSource& light, std::uint32_t backgroundColor) {
  std::vector<std::string> items;
  AppendPreambleItems(light, backgroundColor, items);
  return JoinItems(items);
}

std::string PovText(const TGLBaseSceneObject& world, const TGLCamera& camera,
                    const TGLLightSource& light, std::uint32_t backgroundColor) {
  std::vector<std::string> items;
  AppendPreambleItems(light, backgroundColor, items);
  // The camera's own position, and its direction vector taken as the point looked at.
  std::string cameraItem = "camera { location " + PovPoint3(camera.Position.AsAffine());
  cameraItem += kCrLf;
  cameraItem += " look_at " + PovPoint3(camera.Direction.AsAffine());
  cameraItem += kCrLf;
  cameraItem += "}";
  cameraItem += kCrLf;
  items.push_back(std::move(cameraItem));
  items.emplace_back("\r\n\r\n");
  // The root itself is never exported, only its subtree.
  for (int i = world.Count() - 1; i >= 0; --i) ObjetPOV(world.Child(i), items);
  return JoinItems(items);
}

void ExportePOV(const TGLBaseSceneObject& world, const TGLCamera& camera,
                const TGLLightSource& light, const std::filesystem::path& path,
                std::uint32_t backgroundColor) {
  WriteFileSafely(path, PovText(world, camera, light, backgroundColor));
}

}  // namespace zelmor
