#include "shell/view_windows.h"

#include <QTimer>
#include <QWidget>

#include <utility>

#include "render/renderer.h"

#include "editing/editor_session.h"
#include "shell/main_window_host.h"
#include "views/ortho_mouse.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"
#include "world/dialogs.h"

namespace zelmor {

ViewWindows::ViewWindows(EditorSession& session, MainWindowHost& window, Dialogs& dialogs)
    : session_(session),
      window_(window),
      dialogs_(dialogs),
      mouse_(std::make_unique<OrthoMouse>(session, [&window] { return window.Axes(); })) {
  perspectiveTimeout_.setSingleShot(true);
  perspectiveTimeout_.setInterval(1000);
  QObject::connect(&perspectiveTimeout_, &QTimer::timeout, &context_,
                   [this] { PerspectiveDone(); });
}

ViewWindows::~ViewWindows() {
  // The views go first: they draw with the renderer and report to this host.
  for (auto& view : views_) view.reset();
  mouse_.reset();
}

TViewForm* ViewWindows::View(ViewKind kind) {
  TViewForm* view = views_[static_cast<std::size_t>(kind)].get();
  return view && view->isVisible() ? view : nullptr;
}

void ViewWindows::OpenShown() {
  for (ViewKind kind : kViewKinds)
    if (Placement(kind).Visible && !View(kind)) {
      views_[static_cast<std::size_t>(kind)] = std::make_unique<TViewForm>(*this, kind);
      views_[static_cast<std::size_t>(kind)]->show();
    }
  // The first picture the user waits for is the perspective view's.
  if (DrawingPerspective()) OwePerspectivePicture();
}

void ViewWindows::Toggle(ViewKind kind) {
  TPlacement& place = Placement(kind);
  auto& view = views_[static_cast<std::size_t>(kind)];
  const bool wasOpen = place.Visible;
  place.Visible = !place.Visible;
  if (wasOpen) {
    if (view && view->isVisible()) view->close();
    SetToggleButton(kind, false);
    place.Visible = false;
    view.reset();
  } else {
    view.reset();
    view = std::make_unique<TViewForm>(*this, kind);
    view->show();
  }
}

void ViewWindows::Redraw(bool orthographicOnly) {
  for (auto& view : views_) {
    if (!view) continue;
    SceneViewer& viewer = view->Viewer();
    if (orthographicOnly && viewer.IsPerspective()) continue;
    if (perspectiveOwed_ && !viewer.IsPerspective())
      waiting_[static_cast<std::size_t>(viewer.Kind())] = true;
    else
      viewer.update();
  }
}

bool ViewWindows::PerspectiveFirst() {
  SceneViewer* perspective = DrawingPerspective();
  if (!perspective) return false;
  OwePerspectivePicture();
  perspective->update();
  return true;
}

void ViewWindows::AfterPerspectivePicture(std::function<void()> action) {
  // Looked at from the event loop: a world opened before the views were made is owed by the
  // perspective view made after it.
  QTimer::singleShot(0, &context_, [this, action = std::move(action)]() mutable {
    if (perspectiveOwed_)
      afterPerspective_.push_back(std::move(action));
    else
      action();
  });
}

SceneViewer* ViewWindows::DrawingPerspective() {
  TViewForm* view = View(ViewKind::kPerspective);
  return view && !view->isMinimized() ? &view->Viewer() : nullptr;
}

void ViewWindows::OwePerspectivePicture() {
  perspectiveOwed_ = true;
  perspectiveTimeout_.start();
}

bool ViewWindows::WaitsForPerspective(SceneViewer& viewer) {
  if (!perspectiveOwed_ || viewer.IsPerspective()) return false;
  if (!DrawingPerspective()) {
    PerspectiveDone();
    return false;
  }
  waiting_[static_cast<std::size_t>(viewer.Kind())] = true;
  return true;
}

void ViewWindows::PictureDrawn(SceneViewer& viewer) {
  if (viewer.IsPerspective() && perspectiveOwed_)
    PerspectiveDone();
  else if (!warmedUp_ && !perspectiveOwed_)  // no perspective view on show
    QTimer::singleShot(0, &context_, [this, kind = viewer.Kind()] { WarmUp(kind); });
  Renderer* renderer = renderers_.Get();
  if (renderer && renderer->MergesWaiting() && !std::exchange(mergeQueued_, true))
    QTimer::singleShot(0, &context_, [this] { MergeLater(); });
}

void ViewWindows::MergeLater() {
  mergeQueued_ = false;
  Renderer* renderer = renderers_.Get();
  if (!renderer) return;
  for (auto& view : views_) {
    if (!view || !view->Viewer().context()) continue;
    view->Viewer().makeCurrent();
    const bool merged = renderer->MergeNext();
    view->Viewer().doneCurrent();
    if (merged && !std::exchange(mergeQueued_, true))
      QTimer::singleShot(0, &context_, [this] { MergeLater(); });
    return;
  }
}

void ViewWindows::PerspectiveDone() {
  perspectiveOwed_ = false;
  perspectiveTimeout_.stop();
  // From the event loop: the perspective view's picture goes on screen first.
  QTimer::singleShot(0, &context_, [this] {
    if (perspectiveOwed_) return;  // owed again meanwhile: they wait for that picture
    // Every way of drawing is built now, while the user looks at the first picture: no later
    // picture of a new kind of object waits for the driver (it takes over half a second in
    // llvmpipe, too long to keep the first picture waiting).
    WarmUp(ViewKind::kPerspective);
    for (auto& view : views_)
      if (view && std::exchange(waiting_[static_cast<std::size_t>(view->Viewer().Kind())], false))
        view->Viewer().update();
    waiting_.fill(false);
    std::vector<std::function<void()>> actions = std::move(afterPerspective_);
    afterPerspective_.clear();
    for (auto& action : actions) action();
  });
}

void ViewWindows::WarmUp(ViewKind kind) {
  TViewForm* view = View(kind);
  // A view that has drawn has its context; the renderer is made in no other.
  if (warmedUp_ || !view || !view->Viewer().context()) return;
  warmedUp_ = true;
  view->Viewer().makeCurrent();
  if (Renderer* renderer = renderers_.Get()) renderer->WarmUp();
  view->Viewer().doneCurrent();
}

void ViewWindows::ApplyCaptions() {
  for (auto& view : views_)
    if (view) view->ApplyCaption();
}

void ViewWindows::MemorisePlacements() {
  for (auto& view : views_)
    if (view && view->isVisible()) view->MemorisePlacement();
}

void ViewWindows::CloseAll() {
  for (auto& view : views_) {
    if (view && view->isVisible()) view->close();
    view.reset();
  }
}

glm::vec3 ViewWindows::PointMonde(SceneViewer& viewer, int x, int y) {
  return mouse_->PointMonde(viewer, x, y);
}

const Texts& ViewWindows::Language() const {
  return session_.Language;
}

std::uint32_t ViewWindows::BackgroundColor() const {
  return session_.Options.BackgroundColor;
}

bool ViewWindows::GridShown() const {
  return window_.GridShown();
}

TPlacement& ViewWindows::Placement(ViewKind kind) {
  return session_.Options.Place(Describe(kind).Window);
}

bool ViewWindows::ToggleButtonPressed(ViewKind kind) const {
  return window_.ToggleButtonPressed(kind);
}

void ViewWindows::SetToggleButton(ViewKind kind, bool pressed) {
  window_.SetToggleButton(kind, pressed);
}

QMenu* ViewWindows::SceneMenu() {
  return window_.SceneMenu();
}

void ViewWindows::RendererUnavailable(const std::string& reason) {
  if (rendererFailureTold_) return;
  rendererFailureTold_ = true;
  // Told from the event loop, not from inside the view's drawing.
  const std::string text = session_.Language.TextAtPath("Divers\\NoOpenGL") + "\r\r" + reason;
  QTimer::singleShot(0, &window_.Window(), [this, text] { dialogs_.Message(text); });
}

bool ViewWindows::SceneMenuAutoPopup() const {
  return mouse_ && mouse_->MenuAutoPopup();
}

void ViewWindows::GLSceneViewerMouseDown(SceneViewer& sender, QMouseEvent& event) {
  mouse_->Down(sender, event);
}

void ViewWindows::GLSceneViewerMouseMove(SceneViewer& sender, QMouseEvent& event) {
  mouse_->Move(sender, event);
}

void ViewWindows::GLSceneViewerMouseUp(SceneViewer& sender, QMouseEvent& event) {
  mouse_->Up(sender, event);
}

}  // namespace zelmor
