/*
 * Maps each view kind to its fixed object names and option window, and to the camera that draws
 * it, whether reached through a whole scene or only its view part. Both camera lookups share one
 * switch template.
 */
#include "views/view_kind.h"

#include "world/main_scene.h"

namespace zelmor {

const ViewDescriptor& Describe(ViewKind kind) {
  // The table is indexed by the enum's value, so its rows must follow ViewKind's order:
  // kVueGauche, value 3, reads the fourth row.
  static const std::array<ViewDescriptor, 5> descriptors = {{
      {"Form_Perspective", "GLSceneViewer_Perspective", "ToolButton_Perspective",
       OptionWindow::kPerspective},
      {"Form_VueFace", "GLSceneViewer_VueFace", "ToolButton_VueFace", OptionWindow::kVueFace},
      {"Form_VueDroite", "GLSceneViewer_VueDroite", "ToolButton_VueDroite",
       OptionWindow::kVueDroite},
      {"Form_VueGauche", "GLSceneViewer_VueGauche", "ToolButton_VueGauche",
       OptionWindow::kVueGauche},
      {"Form_VueDessus", "GLSceneViewer_VueDessus", "ToolButton_VueDessus",
       OptionWindow::kVueDessus},
  }};
  return descriptors[static_cast<std::size_t>(kind)];
}

namespace {

template <typename Scene>
auto& CameraIn(Scene& scene, ViewKind kind) {
  switch (kind) {
    case ViewKind::kPerspective:
      return scene.GLCamera_Perspective();
    case ViewKind::kVueFace:
      return scene.GLCamera_VueFace();
    case ViewKind::kVueDroite:
      return scene.GLCamera_VueDroite();
    case ViewKind::kVueGauche:
      return scene.GLCamera_VueGauche();
    case ViewKind::kVueDessus:
      return scene.GLCamera_VueDessus();
  }
  // Reached only for a value outside the enum; gives the perspective camera rather than leaving
  // without a return.
  return scene.GLCamera_Perspective();
}

}  // namespace

// SceneView's const accessors hand out mutable cameras, so even a const view yields a writable
// camera.
TGLCamera& CameraOf(const SceneView& view, ViewKind kind) {
  return CameraIn(view, kind);
}

const TGLCamera& CameraOf(const MainScene& scene, ViewKind kind) {
  return CameraIn(scene, kind);
}

}  // namespace zelmor
