#pragma once

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "views/shared_renderer.h"
#include "views/view_host.h"

namespace zelmor {

class Dialogs;
class MainWindowHost;
class OrthoMouse;
class TViewForm;

// The five view windows: opened and closed by their toggle buttons, drawn again when the scene
// or its look changes, and their host (the shared renderer, the mouse of the orthographic views,
// the toggles and the scene menu of the strip).
class ViewWindows final : public ViewHost {
 public:
  ViewWindows(EditorSession& session, MainWindowHost& window, Dialogs& dialogs);
  ~ViewWindows() override;
  ViewWindows(const ViewWindows&) = delete;
  ViewWindows& operator=(const ViewWindows&) = delete;

  // The open view window of a kind, or null.
  TViewForm* View(ViewKind kind);
  // Opens every view whose placement says it was on show.
  void OpenShown();
  // The toggle button of the kind: opens or closes its window.
  void Toggle(ViewKind kind);
  // Every view draws again (its look changed); `orthographicOnly` leaves the perspective view
  // to the frame loop.
  void Redraw(bool orthographicOnly = false);
  // A new world or new objects: the perspective view draws at once; the others, asked to draw
  // before it has, wait for it. False when no perspective view is on show to draw.
  bool PerspectiveFirst();
  bool PerspectiveOwed() const { return perspectiveOwed_; }
  // Runs `action` from the event loop once the perspective view has drawn the picture it owes
  // (at once, from the event loop, when it owes none).
  void AfterPerspectivePicture(std::function<void()> action);
  void ApplyCaptions();
  // The placements of the views on show.
  void MemorisePlacements();
  void CloseAll();
  // The world point under a viewer pixel, or the null point when nothing is selected and C is
  // not held.
  glm::vec3 PointMonde(SceneViewer& viewer, int x, int y);

  // ViewHost.
  EditorSession& Session() override { return session_; }
  const Texts& Language() const override;
  SharedRenderer& Renderers() override { return renderers_; }
  std::uint32_t BackgroundColor() const override;
  bool GridShown() const override;
  TPlacement& Placement(ViewKind kind) override;
  bool ToggleButtonPressed(ViewKind kind) const override;
  void SetToggleButton(ViewKind kind, bool pressed) override;
  QMenu* SceneMenu() override;
  void RendererUnavailable(const std::string& reason) override;
  bool SceneMenuAutoPopup() const override;
  void GLSceneViewerMouseDown(SceneViewer& sender, QMouseEvent& event) override;
  void GLSceneViewerMouseMove(SceneViewer& sender, QMouseEvent& event) override;
  void GLSceneViewerMouseUp(SceneViewer& sender, QMouseEvent& event) override;
  bool WaitsForPerspective(SceneViewer& viewer) override;
  void PictureDrawn(SceneViewer& viewer) override;

 private:
  // The perspective view on show and not minimised: it will draw.
  SceneViewer* DrawingPerspective();
  void OwePerspectivePicture();
  // The perspective view drew (or will not): the views that waited draw, the actions run.
  void PerspectiveDone();
  // The renderer builds every way it draws, in the context of the view of `kind` (once, after
  // the first picture).
  void WarmUp(ViewKind kind);
  // Chunks a picture drew unmerged are merged one per turn of the event loop, in the context of
  // a view that has drawn.
  void MergeLater();

  EditorSession& session_;
  MainWindowHost& window_;
  Dialogs& dialogs_;
  SharedRenderer renderers_;
  std::unique_ptr<OrthoMouse> mouse_;
  std::array<std::unique_ptr<TViewForm>, 5> views_;
  bool rendererFailureTold_ = false;
  // The perspective view owes the first picture of a new world; the views that wait for it and
  // what runs after it.
  bool perspectiveOwed_ = false;
  bool warmedUp_ = false;
  bool mergeQueued_ = false;
  std::array<bool, 5> waiting_{};
  std::vector<std::function<void()>> afterPerspective_;
  // A perspective view that cannot draw (hidden behind the screen's edge, its window not
  // mapped) holds nobody for long.
  QTimer perspectiveTimeout_;
  // Context of the deferred work: it goes with the windows.
  QObject context_;
};

}  // namespace zelmor
