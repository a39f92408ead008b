#pragma once

#include <array>
#include <string_view>

#include "settings/options.h"

namespace zelmor {

class MainScene;
class SceneView;
class TGLCamera;

// The five view windows, in the order the editor opens them at start.
enum class ViewKind { kPerspective, kVueFace, kVueDroite, kVueGauche, kVueDessus };
inline constexpr std::array<ViewKind, 5> kViewKinds = {ViewKind::kPerspective, ViewKind::kVueFace,
                                                       ViewKind::kVueDroite, ViewKind::kVueGauche,
                                                       ViewKind::kVueDessus};

// Object names of a view's window, viewer and toolbar toggle, and its placement in the options.
struct ViewDescriptor {
  std::string_view FormName;    // "Form_VueFace"
  std::string_view ViewerName;  // "GLSceneViewer_VueFace"
  std::string_view ToggleName;  // "ToolButton_VueFace"
  OptionWindow Window;
};

const ViewDescriptor& Describe(ViewKind kind);
TGLCamera& CameraOf(const SceneView& view, ViewKind kind);
const TGLCamera& CameraOf(const MainScene& scene, ViewKind kind);

}  // namespace zelmor
