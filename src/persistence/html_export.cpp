/*
 * Builds a single self-contained web page that shows the world. The scene goes through the glTF
 * builder into GLB bytes, which are Base64-encoded into an inert script element, next to a JSON
 * block that holds the title, the page's words and the starting view. ViewOfCamera derives that
 * view from the editor camera and the visible lights. HtmlPageText assembles the document,
 * escaping each piece for the context it lands in, and ExporteHtml chains the build and the text
 * and writes the file.
 */
#include "persistence/html_export.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "base/file_error.h"
#include "base/json_writer.h"
#include "base/safe_file.h"
#include "scene/camera.h"
#include "scene/scene_helpers.h"
#include "world/texts.h"

namespace zelmor {

namespace {

// As many lights as the views use.
constexpr std::size_t kMaxLights = 4;

// The page's words, by their key under "Page\" in the language files.
constexpr const char* kTextKeys[] = {"Play",      "Pause",   "Speed",   "Time",
                                     "Animation", "Mute",    "Unmute",  "Home",
                                     "MadeWith",  "NoWebGL", "Loading", "Failed"};

// Standard Base64 with padding: every three bytes become four characters, a one-byte tail gives
// two characters and "==", and a two-byte tail gives three characters and "=". For example "Ma"
// gives "TWE=" and "M" gives "TQ==". The reserve is exact: 5 bytes reserve (7 / 3) * 4 = 8
// characters.
std::string Base64(std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    const auto c = static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[a >> 2];
    out += kAlphabet[((a & 3) << 4) | (b >> 4)];
    out += kAlphabet[((b & 15) << 2) | (c >> 6)];
    out += kAlphabet[c & 63];
  }
  if (i < bytes.size()) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const bool two = i + 1 < bytes.size();
    const auto b = two ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
    out += kAlphabet[a >> 2];
    out += kAlphabet[((a & 3) << 4) | (b >> 4)];
    out += two ? kAlphabet[(b & 15) << 2] : '=';
    out += '=';
  }
  return out;
}

// Text for the inside of an element or an attribute.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Inside a script element nothing may read as its end tag or as a comment's start: in JSON a
// '<' only stands in strings, where \u003c says the same.
std::string ScriptSafeJson(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  }
  return out;
}

// The same for the viewer's code and style: an end tag of either element ("</script",
// "</style", any case) is written "<\/script", and "<!--" "<\!--": in a string, a template, a
// regular expression or a comment these mean what they meant.
std::string RawTextSafe(std::string_view code) {
  // True when `tag` follows at `at`, compared after lowering the code's letters, so "</SCRIPT"
  // matches too (the tags are given in lower case for this); the length test keeps every read
  // inside the code.
  auto startsTag = [&](std::size_t at, std::string_view tag) {
    if (code.size() - at < tag.size()) return false;
    for (std::size_t k = 0; k < tag.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(code[at + k])) != tag[k]) return false;
    return true;
  };
  std::string out;
  out.reserve(code.size());
  for (std::size_t i = 0; i < code.size(); ++i) {
    out += code[i];
    if (code[i] == '<' &&
        (startsTag(i + 1, "!--") || startsTag(i + 1, "/script") || startsTag(i + 1, "/style")))
      out += '\\';
  }
  return out;
}

void Vector(JsonWriter& json, const char* key, const glm::vec3& v) {
  json.Key(key);
  json.BeginArray();
  for (int i = 0; i < 3; ++i) json.Number(std::isfinite(v[i]) ? v[i] : 0.0f);
  json.EndArray();
}

std::string DataJson(const HtmlPage& page) {
  const HtmlView& v = page.view;
  JsonWriter json;
  json.BeginObject();
  json.Key("title");
  json.String(page.title);
  json.Key("animation");
  json.String(page.firstAnimation);
  json.Key("texts");
  json.BeginObject();
  for (const char* key : kTextKeys) {
    // The JSON key is the text key with its first letter lowered, so "MadeWith" becomes "madeWith"
    // and "NoWebGL" becomes "noWebGL". Without texts, the key itself is the word shown.
    json.Key(std::string(1, static_cast<char>(std::tolower(key[0]))) + (key + 1));
    json.String(page.texts ? page.texts->TextAtPath(std::string("Page\\") + key) : key);
  }
  json.EndObject();
  json.Key("view");
  json.BeginObject();
  Vector(json, "background", v.background);
  if (v.fog) {
    json.Key("fog");
    json.BeginArray();
    json.Number(v.fogStart);
    json.Number(v.fogEnd);
    json.EndArray();
  }
  Vector(json, "sceneAmbient", v.sceneAmbient);
  json.Key("camera");
  json.BeginObject();
  Vector(json, "position", v.cameraPosition);
  Vector(json, "target", v.cameraTarget);
  Vector(json, "up", v.cameraUp);
  json.Key("yfov");
  json.Number(v.verticalFieldOfView);
  json.Key("near");
  json.Number(v.nearPlane);
  json.Key("far");
  json.Number(v.farPlane);
  json.EndObject();
  json.Key("lights");
  json.BeginArray();
  for (const HtmlLight& light : v.lights) {
    json.BeginObject();
    Vector(json, "position", light.position);
    json.Key("camera");
    json.Boolean(light.followsCamera);
    Vector(json, "diffuse", light.diffuse);
    Vector(json, "ambient", light.ambient);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.EndObject();
  return json.Take();
}

bool Below(const TGLBaseSceneObject& object, const TGLBaseSceneObject& ancestor) {
  for (const TGLBaseSceneObject* p = object.Parent(); p; p = p->Parent())
    if (p == &ancestor) return true;
  return false;
}

glm::vec3 Clamped(const glm::vec4& c) {
  // Light colours go to the page as RGB in [0, 1]: alpha is dropped, out-of-range values are
  // clamped, and NaN or infinities become 0.
  auto unit = [](float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f; };
  return {unit(c.r), unit(c.g), unit(c.b)};
}

}  // namespace

HtmlView ViewOfCamera(const TGLCamera& camera, const TGLBaseSceneObject& root,
                      std::uint32_t background) {
  HtmlView view;
  // Red sits in the low byte: 0x0000FF00 gives (0, 1, 0) and 0x00FF0000 gives (0, 0, 1).
  view.background = {static_cast<float>(background & 0xFF) / 255.0f,
                     static_cast<float>((background >> 8) & 0xFF) / 255.0f,
                     static_cast<float>((background >> 16) & 0xFF) / 255.0f};
  view.cameraPosition = camera.AbsolutePosition();
  view.cameraTarget = camera.LookAtPoint();
  view.cameraUp = camera.UpAxis();
  // Degrees from the half-height factor, taken as the tangent of half the angle: a factor of
  // 0.2679 gives 2 * 15 = 30 degrees.
  view.verticalFieldOfView = 2 * std::atan(camera.HalfHeightFactor()) * 180 / 3.14159265f;
  // A non-positive near plane falls back to 0.1, and the far plane is kept at no less than twice
  // the near one, so the depth range is never empty or inverted.
  view.nearPlane = camera.NearPlane > 0 ? camera.NearPlane : 0.1f;
  view.farPlane = std::max(camera.DepthOfView, view.nearPlane * 2);
  // The lights as the views collect them: the shining ones of the visible tree, in tree order.
  const glm::mat4 toCamera = camera.ViewMatrix();
  // Depth-first with an explicit stack. Children are pushed last to first so the first child pops
  // first, giving pre-order. An invisible object is skipped together with its whole subtree, since
  // its children are never pushed, and the walk ends once four lights are found.
  std::vector<const TGLBaseSceneObject*> stack{&root};
  while (!stack.empty() && view.lights.size() < kMaxLights) {
    const TGLBaseSceneObject* object = stack.back();
    stack.pop_back();
    if (!object->Visible) continue;
    if (const auto* light = As<TGLLightSource>(object); light && light->Shining) {
      HtmlLight out;
      out.position = light->AbsolutePosition();
      // A light hung on the camera lights what the camera looks at wherever it goes.
      out.followsCamera = Below(*light, camera);
      if (out.followsCamera) out.position = glm::vec3(toCamera * glm::vec4(out.position, 1));
      out.diffuse = Clamped(light->Diffuse);
      out.ambient = Clamped(light->Ambient);
      view.lights.push_back(out);
    }
    const auto& children = object->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
  }
  return view;
}

std::string HtmlPageText(const HtmlPage& page) {
  const std::string language =
      page.texts ? page.texts->TextAtPath("Page\\Language") : std::string();
  std::string html;
  // The reserve covers the Base64 growth of the GLB (four characters per three bytes, before line
  // breaks), the viewer and about 4 KiB of markup.
  html.reserve(page.glb.size() * 4 / 3 + page.script.size() + page.style.size() + 4096);
  html += "<!DOCTYPE html>\n<html lang=\"";
  // Without a language text, the page is declared French.
  html += EscapeHtml(language.empty() ? "fr" : language);
  html += "\">\n<head>\n<meta charset=\"utf-8\">\n";
  // Nothing from the network: the page runs from a mail's attachment as from a web server.
  html +=
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data: blob:; "
      "media-src data: blob:; connect-src data: blob:; worker-src blob:\">\n";
  html +=
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, "
      "viewport-fit=cover\">\n";
  html += "<meta name=\"generator\" content=\"Zelmor\">\n<title>";
  html += EscapeHtml(page.title);
  html += "</title>\n<style>";
  html += RawTextSafe(page.style);
  html += "</style>\n</head>\n<body>\n";
  html +=
      "<div id=\"zelmor-view\"></div>\n<p id=\"zelmor-message\" role=\"status\"></p>\n"
      "<div id=\"zelmor-ui\"></div>\n<p id=\"zelmor-made\"></p>\n";
  html += "<script type=\"application/json\" id=\"zelmor-data\">";
  // The JSON is made script-safe and the GLB is Base64, so neither block can close its script
  // element. Their non-JavaScript types keep the browser from running either block.
  html += ScriptSafeJson(DataJson(page));
  html += "</script>\n<script type=\"application/octet-stream\" id=\"zelmor-glb\">\n";
  const std::string encoded = Base64(page.glb);
  // The Base64 text is split into lines of 76 characters; append clamps the last, shorter line to
  // what remains.
  for (std::size_t at = 0; at < encoded.size(); at += 76) {
    html.append(encoded, at, 76);
    html += '\n';
  }
  html += "</script>\n<script>";
  html += RawTextSafe(page.script);
  html += "</script>\n</body>\n</html>\n";
  return html;
}

std::vector<std::string> ExporteHtml(const HtmlWorld& world, const std::filesystem::path& file) {
  HtmlPage page;
  GltfFiles gltf;
  std::string text;
  try {
    GltfScene scene = world.scene;
    // The page places its own camera and lights, as the view says.
    scene.camera = nullptr;
    scene.light = nullptr;
    // Still objects as instances: the page builds few nodes and draws them in few calls.
    gltf = BuildGltf(scene, true, file.stem().string(), true);
    page.glb = GlbBytes(gltf.json, gltf.binary);
    // The GLB already holds the binary buffer, so freeing it here lowers peak memory before the
    // page text is built.
    gltf.binary.clear();
    page.title = world.title;
    page.texts = world.texts;
    page.view = world.view;
    page.firstAnimation = world.firstAnimation;
    page.script = world.script;
    page.style = world.style;
    text = HtmlPageText(page);
  } catch (const std::length_error&) {
    throw FileError(file.string(), "the world is too large for a web page");
  } catch (const std::bad_alloc&) {
    throw FileError(file.string(), "not enough memory to export the world");
  }
  WriteFileSafely(file, text);
  return gltf.warnings;
}

}  // namespace zelmor
