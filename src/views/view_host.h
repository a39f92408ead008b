#pragma once

#include <cstdint>
#include <string>

#include "settings/placement.h"
#include "views/view_kind.h"

class QMenu;
class QMouseEvent;

namespace zelmor {

class EditorSession;
class SceneViewer;
class SharedRenderer;
class Texts;

// What the view windows need of the main window that owns them.
class ViewHost {
 public:
  virtual ~ViewHost() = default;

  virtual EditorSession& Session() = 0;
  virtual const Texts& Language() const = 0;
  virtual SharedRenderer& Renderers() = 0;
  virtual std::uint32_t BackgroundColor() const = 0;
  virtual bool GridShown() const = 0;
  virtual TPlacement& Placement(ViewKind kind) = 0;
  virtual bool ToggleButtonPressed(ViewKind kind) const = 0;
  virtual void SetToggleButton(ViewKind kind, bool pressed) = 0;
  // The scene menu the orthographic views show on a right click (automatic pop-up switched by
  // the main window's mouse handlers).
  virtual QMenu* SceneMenu() = 0;
  // The views cannot draw (no OpenGL 3.3): told to the user once, whatever the number of views.
  virtual void RendererUnavailable(const std::string& reason) = 0;
  virtual bool SceneMenuAutoPopup() const = 0;

  // The orthographic views hand their mouse events over unchanged.
  virtual void GLSceneViewerMouseDown(SceneViewer& sender, QMouseEvent& event) = 0;
  virtual void GLSceneViewerMouseMove(SceneViewer& sender, QMouseEvent& event) = 0;
  virtual void GLSceneViewerMouseUp(SceneViewer& sender, QMouseEvent& event) = 0;

  // Whether the view leaves its picture as it is for now: the perspective view draws a new
  // world first, the others after it (each draw of a large world takes long). The host draws
  // the view again once the perspective view has drawn.
  virtual bool WaitsForPerspective(SceneViewer& /*viewer*/) { return false; }
  // The view drew the scene.
  virtual void PictureDrawn(SceneViewer& /*viewer*/) {}
};

}  // namespace zelmor
