/*
 * Turns mouse events in the orthographic views into camera moves and edits of the session's
 * selection. Down records the press position and the world reference point, and opens one undo
 * Transaction for the whole gesture. Move takes the step from the last position and picks a mode
 * from the buttons, the C key and whether a main selection exists. It then zooms, pans, turns,
 * scales or moves, renaming the transaction after the edit. Up releases the transaction and, if no
 * held-button move came since the press, selects the object at the press point. The session's
 * ViewInput fields carry this state between the three calls.
 */
#include "views/ortho_mouse.h"

#include <QMouseEvent>

#include "editing/editor_session.h"
#include "editing/selection_commands.h"
#include "views/camera_moves.h"
#include "views/scene_viewer.h"

namespace zelmor {

namespace {

// Only the held buttons and Shift, Ctrl and Alt are read here, which is what the drag
// classification and the scale step use.
MouseState StateOf(const QMouseEvent& event) {
  MouseState m;
  const Qt::MouseButtons b = event.buttons();
  m.left = b & Qt::LeftButton;
  m.right = b & Qt::RightButton;
  m.middle = b & Qt::MiddleButton;
  const Qt::KeyboardModifiers k = event.modifiers();
  m.shift = k & Qt::ShiftModifier;
  m.ctrl = k & Qt::ControlModifier;
  m.alt = k & Qt::AltModifier;
  return m;
}

int X(const QMouseEvent& e) {
  return static_cast<int>(e.position().x());
}
int Y(const QMouseEvent& e) {
  return static_cast<int>(e.position().y());
}

}  // namespace

OrthoMouse::OrthoMouse(EditorSession& session, std::function<AxisLocks()> axes)
    : session_(session), axes_(std::move(axes)) {}

OrthoMouse::~OrthoMouse() = default;

glm::vec3 OrthoMouse::PointMonde(SceneViewer& viewer, int x, int y) const {
  // The zero vector doubles as "no reference yet" for PanCamera and for the move step below.
  if (!session_.Selected().Main() && !session_.Input().ToucheC) return glm::vec3(0);
  const TGLCamera& camera = CameraOf(session_.Scene(), viewer.Kind());
  return camera.ScreenToWorld(static_cast<float>(x), static_cast<float>(y), 0.0f,
                              static_cast<float>(viewer.width()),
                              static_cast<float>(viewer.height()));
}

void OrthoMouse::Down(SceneViewer& viewer, const QMouseEvent& event) {
  ViewInput& state = session_.Input();
  // While the session is busy, a press starts no pending click and no undo step, but it still arms
  // the menu pop-up.
  if (!session_.State().Occupe()) {
    state.ClicEnAttente = true;
    state.LastMouseX = X(event);
    state.LastMouseY = Y(event);
    if (session_.Selected().Main() || state.ToucheC)
      state.PointReference = PointMonde(viewer, X(event), Y(event));
    // One step for the whole gesture; a gesture that changes nothing leaves none.
    // A release lost elsewhere (the pointer left the window) ends the last gesture here.
    drag_.reset();
    // The transaction starts with an empty name; Move renames it once the kind of edit is known.
    drag_ = std::make_unique<Transaction>(session_.Undo(), std::string());
  }
  menuAutoPopup_ = true;
}

void OrthoMouse::Move(SceneViewer& viewer, const QMouseEvent& event) {
  ViewInput& state = session_.Input();
  const MouseState mouse = StateOf(event);
  // A move with no button held changes nothing and leaves a pending click pending.
  if (session_.State().Occupe() || !mouse.AnyButton()) return;
  state.ClicEnAttente = false;
  menuAutoPopup_ = false;
  const int x = X(event), y = Y(event);
  const DragDelta d = StepDelta(state.LastMouseX, state.LastMouseY, x, y);
  state.LastMouseX = x;
  state.LastMouseY = y;
  TGLCamera& camera = CameraOf(session_.View(), viewer.Kind());
  const Texts& texts = session_.Text();
  switch (ClassifyDrag(mouse, state.ToucheC, session_.Selected().Main() != nullptr)) {
    case DragMode::Zoom:
      ZoomOrthographic(camera, d.dx, d.dy);
      break;
    case DragMode::Pan:
      PanCamera(camera, state.PointReference, PointMonde(viewer, x, y));
      break;
    case DragMode::Rotate:
      if (drag_) drag_->Rename(texts.TextAtPath("Undo\\Rotate"));
      RotateMain(session_, d, mouse.left, axes_ ? axes_() : AxisLocks{});
      break;
    case DragMode::Scale:
      if (drag_) drag_->Rename(texts.TextAtPath("Undo\\Scale"));
      ScaleMain(session_, d, mouse.left, mouse.alt);
      break;
    case DragMode::Move: {
      const glm::vec3 p = PointMonde(viewer, x, y);
      const glm::vec3& ref = state.PointReference;
      if (drag_) drag_->Rename(texts.TextAtPath("Undo\\Move"));
      // When the reference is zero, as after a press with nothing selected and C not held, the
      // first step only sets the reference. For example, with the reference at (0,0,0) and p at
      // (2,0,1), nothing moves and p becomes the reference; the next step moves the selection by
      // the difference.
      if (ref.x * ref.x + ref.y * ref.y + ref.z * ref.z != 0.0f) MoveSelection(session_, p - ref);
      state.PointReference = p;
      break;
    }
    case DragMode::None:
      break;
  }
  // The view repaints after every step, even when the mode is None.
  viewer.update();
}

void OrthoMouse::Up(SceneViewer& viewer, const QMouseEvent& event) {
  menuAutoPopup_ = false;
  // The drag's transaction is released before any click selection runs, so the selection happens
  // outside it.
  EndDrag();
  const ViewInput& state = session_.Input();
  // LastMouseX/Y still hold the press position here, because any held-button move would have
  // cleared ClicEnAttente.
  if (!session_.State().Occupe() && state.ClicEnAttente && event.button() == Qt::LeftButton) {
    const TGLCamera& camera = CameraOf(session_.Scene(), viewer.Kind());
    TGLBaseSceneObject* picked = ObjectUnderClick(
        session_, camera, state.LastMouseX, state.LastMouseY, viewer.width(), viewer.height());
    SelectionneClic(session_, picked, state.ToucheMaj);
  }
}

void OrthoMouse::EndDrag() {
  drag_.reset();
}

}  // namespace zelmor
