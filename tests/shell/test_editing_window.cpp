/*
 * Drives the editor's main window the way a user would, by sending synthetic mouse events to the
 * front view, shortcut keys and menu actions. It checks undo, selection, dragging, turning,
 * scaling and the questions about unsaved work. Each test starts the window through the shared
 * shell fixture and reads the world back through Write on its session. A second fixture hands a
 * file over while a dialog, slider or drag is still open. It checks that the new world comes in
 * only after that gesture ends, and that the gesture finishes on the objects it started with.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "editing/object_commands.h"
#include "editing/scene_commands.h"
#include "editing/session_writes.h"
#include "forms/properties_form.h"
#include "scene/camera.h"
#include "shell/outside_events.h"
#include "shell_fixture.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"

namespace zelmor {
namespace {

// Delivers the event synchronously with sendEvent, so the viewer has handled it before the call
// returns. The global position is derived from the viewer, so the event carries coordinates that
// agree with each other.
void Send(QWidget& viewer, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), QPointF(viewer.mapToGlobal(at)), button, held, modifiers);
  QCoreApplication::sendEvent(&viewer, &event);
}

// A press, many small moves and a release, as a hand makes them.
void Drag(QWidget& viewer, QPoint from, QPoint to, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier, int moves = 20) {
  Send(viewer, QEvent::MouseButtonPress, from, button, button, modifiers);
  // The offset is scaled by step/moves, so the last move, where step equals moves, lands exactly
  // on `to`. The release then happens where the pointer already is.
  for (int step = 1; step <= moves; ++step)
    Send(viewer, QEvent::MouseMove, from + (to - from) * step / moves, Qt::NoButton, button,
         modifiers);
  Send(viewer, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

// Press and release at the same pixel with no move between them. The 1-pixel case in the drag test
// shows that even a small motion stops this from being a click.
void Click(QWidget& viewer, QPoint at) {
  Send(viewer, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Send(viewer, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class EditingWindow : public test::ShellTest {
 protected:
  // The options written here open the perspective, front and left views. The check confirms that
  // the session is not already busy with a gesture before the test begins.
  TFObjet& StartWithViews() {
    WriteUserOptions("0", "");  // perspective, front and left views open
    TFObjet& window = Start();
    EXPECT_FALSE(window.Session().State().Occupe());
    return window;
  }
  // Looks up the action by its object name and fails the test if there is none. processEvents lets
  // any queued updates run before the test checks the result.
  void Trigger(TFObjet& window, const char* action) {
    auto* item = window.findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    item->trigger();
    QCoreApplication::processEvents();
  }
  // The screen pixel of the front view where a world point is drawn.
  static QPoint Pixel(TFObjet& window, SceneViewer& viewer, glm::vec3 p) {
    const TGLCamera& camera = window.Session().View().GLCamera_VueFace();
    // The front view looks along -Z: x to the right, y up, scaled alike.
    const glm::vec3 origin = camera.ScreenToWorld(0, 0, 0, static_cast<float>(viewer.width()),
                                                  static_cast<float>(viewer.height()));
    const glm::vec3 unit = camera.ScreenToWorld(1, 1, 0, static_cast<float>(viewer.width()),
                                                static_cast<float>(viewer.height()));
    // origin and unit are the world points under screen pixels (0,0) and (1,1), so their
    // difference is the world size of one pixel on each axis. For example, if origin.x is -5 and
    // unit.x is -4.99, world x 0 maps to (0+5)/0.01 = 500. The division keeps the sign of each
    // step, so an axis that runs the other way on screen still comes out right.
    return QPoint(static_cast<int>(std::lround((p.x - origin.x) / (unit.x - origin.x))),
                  static_cast<int>(std::lround((p.y - origin.y) / (unit.y - origin.y))));
  }
};

TEST_F(EditingWindow, AddFromTheMenuThenUndoAndRedoByShortcut) {
  // Two cubes are added. The chooser then lists both and shows the second one, and the window
  // title gains the "*" mark for unsaved changes.
  TFObjet& window = StartWithViews();
  Trigger(window, "mo_Cube");
  Trigger(window, "mo_Cube");
  auto* chooser = window.findChild<QComboBox*>("ComboBox1");
  ASSERT_EQ(Write(window.Session()).World().Count(), 2);
  EXPECT_EQ(chooser->count(), 2);
  EXPECT_EQ(chooser->currentText(), "Cube1");
  EXPECT_TRUE(window.isWindowModified());
  EXPECT_TRUE(window.windowTitle().startsWith("*"));
  auto* undo = window.findChild<QAction*>("popup_Undo");
  EXPECT_EQ(undo->text(), "Undo Cube");
  // Shortcuts reach the application while one of its windows is active, as with a user typing.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
  EXPECT_TRUE(undo->isEnabled());
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(Write(window.Session()).World().Count(), 1);
  EXPECT_EQ(chooser->count(), 1);
  EXPECT_EQ(chooser->currentIndex(), -1);  // nothing selected: nothing chosen
  QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(Write(window.Session()).World().Count(), 2);
  // Two more undos remove both cubes. The session then counts as unmodified again: the title loses
  // its mark and Undo is disabled.
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(Write(window.Session()).World().Count(), 0);
  EXPECT_FALSE(window.isWindowModified());
  EXPECT_EQ(window.windowTitle(), "Zelmor");
  EXPECT_FALSE(undo->isEnabled());
}

TEST_F(EditingWindow, ClicksSelectAndADragMovesInOneStep) {
  TFObjet& window = StartWithViews();
  ASSERT_NE(window.View(ViewKind::kVueFace), nullptr);
  SceneViewer& viewer = window.View(ViewKind::kVueFace)->Viewer();
  Trigger(window, "mo_Cube");
  TGLBaseSceneObject& cube = Write(window.Session()).World().Child(0);
  const QPoint centre = Pixel(window, viewer, {0, 0, 0});
  const QPoint empty = Pixel(window, viewer, {3, 3, 0});
  // Clicking an empty point clears the selection, and the cube shows no axes while it is not
  // selected.
  Click(viewer, empty);
  EXPECT_TRUE(Write(window.Session()).Selected().Empty());
  EXPECT_FALSE(cube.ShowAxes);
  // A 1-pixel motion between press and release is no click.
  Send(viewer, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  Send(viewer, QEvent::MouseMove, centre + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
  Send(viewer, QEvent::MouseButtonRelease, centre + QPoint(1, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(Write(window.Session()).Selected().Empty());
  Click(viewer, centre);
  EXPECT_EQ(Write(window.Session()).Selected().Main(), &cube);

  // The drag below sends twenty moves, but the check expects exactly one new undo step. Undoing
  // that one step puts the cube back at the origin.
  const std::size_t steps = window.Session().Undo().UndoCount();
  const QPoint target = Pixel(window, viewer, {2, 1, 0});
  Drag(viewer, centre, target, Qt::LeftButton);
  EXPECT_NEAR(glm::distance(cube.AbsolutePosition(), glm::vec3(2, 1, 0)), 0, 0.05f);
  EXPECT_EQ(window.Session().Undo().UndoCount(), steps + 1);
  window.Controller().UndoClick();
  EXPECT_EQ(cube.AbsolutePosition(), glm::vec3(0));
}

TEST_F(EditingWindow, CtrlDragTurnsOnlyAboutTheCheckedAxes) {
  TFObjet& window = StartWithViews();
  SceneViewer& viewer = window.View(ViewKind::kVueFace)->Viewer();
  Trigger(window, "mo_Cube");
  TGLBaseSceneObject& cube = Write(window.Session()).World().Child(0);
  // With X and Z unchecked, only the Y axis can turn.
  window.findChild<QCheckBox*>("CheckBox_X")->setChecked(false);
  window.findChild<QCheckBox*>("CheckBox_Z")->setChecked(false);
  // 100 pixels right and 150 up: only the vertical motion turns, by 30 degrees about Y.
  Drag(viewer, {100, 200}, {200, 50}, Qt::LeftButton, Qt::ControlModifier);
  // The expected 0.5 is sin 30°, for the 30-degree turn about Y. Direction's y stays 0 and Up
  // stays vertical, so no other axis turned.
  const glm::vec3 direction(cube.Direction.AsVector());
  EXPECT_NEAR(direction.x, 0.5f, 1e-4f);
  EXPECT_NEAR(direction.y, 0.0f, 1e-5f);
  EXPECT_NEAR(glm::vec3(cube.Up.AsVector()).y, 1.0f, 1e-5f);
  // Shift+Alt: uniform by the vertical motion only.
  Drag(viewer, {100, 100}, {300, 50}, Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
  const glm::vec3 scale(cube.Scale.AsVector());
  // The 50 pixels of upward motion give 1.1 to the tenth; the 200 horizontal pixels count for
  // nothing. All three components must be equal, because this scale is uniform.
  EXPECT_NEAR(scale.x, std::pow(1.1f, 10.0f), 1e-3f);
  EXPECT_FLOAT_EQ(scale.x, scale.y);
  EXPECT_FLOAT_EQ(scale.y, scale.z);
  // Three steps: adding the cube, the turn and the scale.
  EXPECT_EQ(window.Session().Undo().UndoCount(), 3u);
}

TEST_F(EditingWindow, UnsavedChangesAreAskedAboutBeforeTheyAreLost) {
  TFObjet& window = StartWithViews();
  Trigger(window, "mo_Sphere");
  // New: Cancel keeps everything, No goes on.
  dialogs_.Queue(test::ScriptedDialogs::Cancel{});
  window.Controller().ToolButton_NouveauClick();
  EXPECT_EQ(Write(window.Session()).World().Count(), 1);
  dialogs_.Queue(false);
  window.Controller().ToolButton_NouveauClick();
  EXPECT_EQ(Write(window.Session()).World().Count(), 0);
  EXPECT_FALSE(window.Session().IsModified());

  // A hand-over asks too; Yes saves first.
  Trigger(window, "mo_Cube");
  const std::filesystem::path other = dir_ / "other.bjt";
  {
    EditorSession scratch;
    test::ScriptedDialogs none;
    ASSERT_TRUE(WriteWorld(scratch, none, other));
  }
  // Yes on the save question, then the path the save-as dialog returns, because the session has no
  // file yet. RunWhenIdle applies the pending hand-over, after which the session's current file is
  // the handed one.
  dialogs_.Queue(true);
  dialogs_.Queue(dir_ / "mine.bjt");
  window.HandOver(QString::fromStdString(other.string()));
  window.Controller().Outside().RunWhenIdle();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "mine.bjt"));
  EXPECT_EQ(window.Session().CurrentFile, other);

  // Closing: Cancel keeps the window open.
  Trigger(window, "mo_Cube");
  dialogs_.Queue(test::ScriptedDialogs::Cancel{});
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(Write(window.Session()).World().Count(), 1);
  dialogs_.Queue(false);
  window.close();
  EXPECT_FALSE(window.isVisible());
  // Checks that every scripted answer was used, so no question was skipped or asked one time too
  // few.
  EXPECT_TRUE(dialogs_.AllAnswered());
}

// Answers the slider and number dialogs as scripted, after running `inside` while the dialog is
// up: a second start hands a file over at that moment.
class HandOverInside : public test::ScriptedDialogs {
 public:
  std::optional<int> Slider(const SliderRequest& request) override {
    Inside();
    return ScriptedDialogs::Slider(request);
  }
  std::optional<double> Number(const NumberRequest& request) override {
    Inside();
    return ScriptedDialogs::Number(request);
  }
  std::function<void()> inside;

 private:
  // std::exchange clears the callback before calling it, so it runs at most once even if it opens
  // another dialog that comes back here.
  void Inside() {
    if (inside) std::exchange(inside, nullptr)();
  }
};

// A file handed over while a dialog is up or a drag is under way replaces the world only once
// that gesture is over: the gesture goes on with the objects it holds.
class HandOverDuringGesture : public EditingWindow {
 protected:
  // Writes a world holding one sphere named "Handed" through a throwaway session. It then starts
  // the window with this fixture's dialogs_ and runs the start-up idle work, so nothing is left
  // pending before a test begins.
  TFObjet& StartEditor() {
    WriteUserOptions("0", "");
    handed_ = dir_ / "handed.bjt";
    {
      EditorSession scratch;
      NouvelObjet(scratch, "mo_Sphere").Name = "Handed";
      test::ScriptedDialogs none;
      EXPECT_TRUE(WriteWorld(scratch, none, handed_));
    }
    window_ = std::make_unique<TFObjet>([&] {
      ShellEnvironment environment = Environment(1280);
      environment.UserDialogs = &dialogs_;
      return environment;
    }());
    window_->show();
    window_->Controller().Outside().RunWhenIdle();
    return *window_;
  }
  // The hand-over, then everything an idle editor would run: nothing may run yet.
  void HandOverNow() {
    // After the hand-over, idle work and events both run, yet the hand-over must stay pending and
    // the world must still hold the object named kMine.
    window_->HandOver(QString::fromStdString(handed_.string()));
    window_->Controller().Outside().RunWhenIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->Controller().Outside().Pending());
    bool mine = false;
    for (const auto& child : Write(window_->Session()).World().Children())
      mine |= child->Name == kMine;
    EXPECT_TRUE(mine) << "the handed world came in under the gesture";
  }
  // Once the gesture is over the handed world comes in (its save question answered No).
  void ExpectHandedWorldAfterwards() {
    // No on the save question for the current world, then the pending hand-over runs. The world is
    // replaced by the file's single object.
    dialogs_.Queue(false);
    window_->Controller().Outside().RunWhenIdle();
    EXPECT_FALSE(window_->Controller().Outside().Pending());
    ASSERT_EQ(Write(window_->Session()).World().Count(), 1);
    EXPECT_EQ(Write(window_->Session()).World().Child(0).Name, "Handed");
  }
  TGLBaseSceneObject& Mine(const char* item) {
    TGLBaseSceneObject& object = NouvelObjet(window_->Session(), item);
    object.Name = kMine;
    return object;
  }
  static constexpr const char* kMine = "Mine";
  // This member hides the dialogs_ of the base fixture, so StartEditor has to give it to the
  // window itself.
  HandOverInside dialogs_;
  std::filesystem::path handed_;
};

TEST_F(HandOverDuringGesture, TheTorusSliderAndTheScaleOfTheWorldFinishFirst) {
  TFObjet& window = StartEditor();
  auto& torus = static_cast<TGLTorus&>(Mine("mo_Tore"));
  // The hand-over fires from inside the slider dialog. The radius the dialog leaves still ends up
  // on the torus, and the handed world arrives only afterwards.
  dialogs_.inside = [this] { HandOverNow(); };
  dialogs_.Queue(test::SliderScript{{10, 30, 49}, false});
  ToreMinorRadius(window.Session(), window.Controller().UserDialogs());
  EXPECT_NEAR(torus.Params.minorRadius, 0.5, 1e-6);
  ExpectHandedWorldAfterwards();

  Mine("mo_Cube");
  dialogs_.inside = [this] { HandOverNow(); };
  dialogs_.Queue(test::NumberScript{{2, 3}, true});
  ScaleAll(window.Session(), window.Controller().UserDialogs());
  // Child(1) is the cube, because the world already holds the handed sphere from the first round.
  EXPECT_FLOAT_EQ(Write(window.Session()).World().Child(1).Scale.X(), 3);
  ExpectHandedWorldAfterwards();
}

TEST_F(HandOverDuringGesture, ThePropertiesDialogFinishesFirst) {
  TFObjet& window = StartEditor();
  TGLBaseSceneObject& cube = Mine("mo_Cube");
  // The zero timer fires only once TFProperties::Open is running its modal loop. The timer
  // therefore finds the dialog, hands over inside it, moves the slider to 90 in steps of 5, and
  // confirms.
  QTimer::singleShot(0, &window, [this] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    HandOverNow();
    auto* slider = dialog->findChild<QSlider*>(QStringLiteral("TrackBar1"));
    ASSERT_NE(slider, nullptr);
    for (int p = 0; p <= 90; p += 5) slider->setValue(p);
    dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
  });
  TFProperties::Open(window.Session(), &window);
  EXPECT_NEAR(cube.PitchAngle(), 90, 1e-3);
  ExpectHandedWorldAfterwards();
}

TEST_F(HandOverDuringGesture, ADragFinishesFirst) {
  TFObjet& window = StartEditor();
  ASSERT_NE(window.View(ViewKind::kVueFace), nullptr);
  SceneViewer& viewer = window.View(ViewKind::kVueFace)->Viewer();
  TGLBaseSceneObject& cube = Mine("mo_Cube");
  const QPoint from = Pixel(window, viewer, {0, 0, 0});
  const QPoint to = Pixel(window, viewer, {2, 1, 0});
  Send(viewer, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int step = 1; step <= 20; ++step) {
    Send(viewer, QEvent::MouseMove, from + (to - from) * step / 20, Qt::NoButton, Qt::LeftButton);
    // The hand-over arrives halfway through the twenty moves. The drag still carries the same cube
    // all the way to (2,1,0).
    if (step == 10) HandOverNow();
  }
  Send(viewer, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  EXPECT_NEAR(glm::distance(cube.AbsolutePosition(), glm::vec3(2, 1, 0)), 0, 0.05f);
  ExpectHandedWorldAfterwards();
}

}  // namespace
}  // namespace zelmor
