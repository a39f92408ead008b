#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "persistence/gltf_export.h"

namespace zelmor {

class Texts;

// A point light as the page lights the world with it.
struct HtmlLight {
  // In world coordinates; in the camera's own (its view space) when it follows the camera.
  glm::vec3 position{0};
  bool followsCamera = false;
  glm::vec3 diffuse{1}, ambient{0};
};

// What the page shows at its start, as the editor's perspective view shows it.
struct HtmlView {
  glm::vec3 background{0, 0, 1};
  bool fog = true;
  float fogStart = 100, fogEnd = 1000;
  glm::vec3 sceneAmbient{0.2f};
  glm::vec3 cameraPosition{0, 0, 10}, cameraTarget{0}, cameraUp{0, 1, 0};
  float verticalFieldOfView = 30;  // degrees
  float nearPlane = 0.1f, farPlane = 1000;
  std::vector<HtmlLight> lights;
};

// The perspective camera's view of the world: the lights that shine in `root` (at most the four
// the views use), those that hang below the camera going with it, and the background colour
// 0x00BBGGRR.
HtmlView ViewOfCamera(const TGLCamera& camera, const TGLBaseSceneObject& root,
                      std::uint32_t background);

// Everything one page holds.
struct HtmlPage {
  std::string title;             // the world's name
  const Texts* texts = nullptr;  // the page's words, in the editor's language
  HtmlView view;
  std::string glb;                 // the world and its animations (their sounds in its buffer)
  std::string firstAnimation;      // shown and played first; empty: the first one
  std::string_view script, style;  // the viewer
};

// The page as one self-contained HTML document: it loads nothing from the network (its content
// security policy forbids it) and runs offline from a file.
std::string HtmlPageText(const HtmlPage& page);

// What an export of the world as a page takes: the scene as for glTF (its camera and light are
// not used: the view says them), the view, the name, the texts and the viewer.
struct HtmlWorld {
  GltfScene scene;
  HtmlView view;
  std::string title;
  const Texts* texts = nullptr;
  std::string firstAnimation;
  std::string_view script, style;
};

// Writes the page of the world to `file` through a temporary: a failed export leaves an older
// file of that name intact. Throws FileError(file). Returns what the page could not carry.
std::vector<std::string> ExporteHtml(const HtmlWorld& world, const std::filesystem::path& file);

}  // namespace zelmor
