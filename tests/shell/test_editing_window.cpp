#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "scene/camera.h"
#include "shell_fixture.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"

namespace zelmor {
namespace {

void Send(QWidget& viewer, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), QPointF(viewer.mapToGlobal(at)), button, held, modifiers);
  QCoreApplication::sendEvent(&viewer, &event);
}

// A press, many small moves and a release, as a hand makes them.
void Drag(QWidget& viewer, QPoint from, QPoint to, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier, int moves = 20) {
  Send(viewer, QEvent::MouseButtonPress, from, button, button, modifiers);
  for (int step = 1; step <= moves; ++step)
    Send(viewer, QEvent::MouseMove, from + (to - from) * step / moves, Qt::NoButton, button,
         modifiers);
  Send(viewer, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

void Click(QWidget& viewer, QPoint at) {
  Send(viewer, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Send(viewer, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class EditingWindow : public test::ShellTest {
 protected:
  TFObjet& StartWithViews() {
    WriteUserOptions("0", "");  // perspective, front and left views open
    TFObjet& window = Start();
    EXPECT_FALSE(window.State().Occupe());
    return window;
  }
  void Trigger(TFObjet& window, const char* action) {
    auto* item = window.findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    item->trigger();
    QCoreApplication::processEvents();
  }
  // The screen pixel of the front view where a world point is drawn.
  static QPoint Pixel(TFObjet& window, SceneViewer& viewer, glm::vec3 p) {
    const TGLCamera& camera = window.Scene().GLCamera_VueFace();
    // The front view looks along -Z: x to the right, y up, scaled alike.
    const glm::vec3 origin = camera.ScreenToWorld(0, 0, 0, static_cast<float>(viewer.width()),
                                                  static_cast<float>(viewer.height()));
    const glm::vec3 unit = camera.ScreenToWorld(1, 1, 0, static_cast<float>(viewer.width()),
                                                static_cast<float>(viewer.height()));
    return QPoint(static_cast<int>(std::lround((p.x - origin.x) / (unit.x - origin.x))),
                  static_cast<int>(std::lround((p.y - origin.y) / (unit.y - origin.y))));
  }
};

TEST_F(EditingWindow, AddFromTheMenuThenUndoAndRedoByShortcut) {
  TFObjet& window = StartWithViews();
  Trigger(window, "mo_Cube");
  Trigger(window, "mo_Cube");
  auto* chooser = window.findChild<QComboBox*>("ComboBox1");
  ASSERT_EQ(window.Session().World().Count(), 2);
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
  EXPECT_EQ(window.Session().World().Count(), 1);
  EXPECT_EQ(chooser->count(), 1);
  EXPECT_EQ(chooser->currentIndex(), -1);  // nothing selected: nothing chosen
  QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.Session().World().Count(), 2);
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.Session().World().Count(), 0);
  EXPECT_FALSE(window.isWindowModified());
  EXPECT_EQ(window.windowTitle(), "Zelmor");
  EXPECT_FALSE(undo->isEnabled());
}

TEST_F(EditingWindow, ClicksSelectAndADragMovesInOneStep) {
  TFObjet& window = StartWithViews();
  ASSERT_NE(window.View(ViewKind::kVueFace), nullptr);
  SceneViewer& viewer = window.View(ViewKind::kVueFace)->Viewer();
  Trigger(window, "mo_Cube");
  TGLBaseSceneObject& cube = window.Session().World().Child(0);
  const QPoint centre = Pixel(window, viewer, {0, 0, 0});
  const QPoint empty = Pixel(window, viewer, {3, 3, 0});
  Click(viewer, empty);
  EXPECT_TRUE(window.Session().Selected().Empty());
  EXPECT_FALSE(cube.ShowAxes);
  // A 1-pixel motion between press and release is no click.
  Send(viewer, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  Send(viewer, QEvent::MouseMove, centre + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
  Send(viewer, QEvent::MouseButtonRelease, centre + QPoint(1, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(window.Session().Selected().Empty());
  Click(viewer, centre);
  EXPECT_EQ(window.Session().Selected().Main(), &cube);

  const std::size_t steps = window.Session().Undo().UndoCount();
  const QPoint target = Pixel(window, viewer, {2, 1, 0});
  Drag(viewer, centre, target, Qt::LeftButton);
  EXPECT_NEAR(glm::distance(cube.AbsolutePosition(), glm::vec3(2, 1, 0)), 0, 0.05f);
  EXPECT_EQ(window.Session().Undo().UndoCount(), steps + 1);
  window.UndoClick();
  EXPECT_EQ(cube.AbsolutePosition(), glm::vec3(0));
}

TEST_F(EditingWindow, CtrlDragTurnsOnlyAboutTheCheckedAxes) {
  TFObjet& window = StartWithViews();
  SceneViewer& viewer = window.View(ViewKind::kVueFace)->Viewer();
  Trigger(window, "mo_Cube");
  TGLBaseSceneObject& cube = window.Session().World().Child(0);
  window.findChild<QCheckBox*>("CheckBox_X")->setChecked(false);
  window.findChild<QCheckBox*>("CheckBox_Z")->setChecked(false);
  // 100 pixels right and 150 up: only the vertical motion turns, by 30 degrees about Y.
  Drag(viewer, {100, 200}, {200, 50}, Qt::LeftButton, Qt::ControlModifier);
  const glm::vec3 direction(cube.Direction.AsVector());
  EXPECT_NEAR(direction.x, 0.5f, 1e-4f);
  EXPECT_NEAR(direction.y, 0.0f, 1e-5f);
  EXPECT_NEAR(glm::vec3(cube.Up.AsVector()).y, 1.0f, 1e-5f);
  // Shift+Alt: uniform by the vertical motion only.
  Drag(viewer, {100, 100}, {300, 50}, Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
  const glm::vec3 scale(cube.Scale.AsVector());
  EXPECT_NEAR(scale.x, std::pow(1.1f, 10.0f), 1e-3f);
  EXPECT_FLOAT_EQ(scale.x, scale.y);
  EXPECT_FLOAT_EQ(scale.y, scale.z);
  EXPECT_EQ(window.Session().Undo().UndoCount(), 3u);
}

TEST_F(EditingWindow, UnsavedChangesAreAskedAboutBeforeTheyAreLost) {
  TFObjet& window = StartWithViews();
  Trigger(window, "mo_Sphere");
  // New: Cancel keeps everything, No goes on.
  dialogs_.Queue(test::ScriptedDialogs::Cancel{});
  window.ToolButton_NouveauClick();
  EXPECT_EQ(window.Session().World().Count(), 1);
  dialogs_.Queue(false);
  window.ToolButton_NouveauClick();
  EXPECT_EQ(window.Session().World().Count(), 0);
  EXPECT_FALSE(window.Session().IsModified());

  // A hand-over asks too; Yes saves first.
  Trigger(window, "mo_Cube");
  const std::filesystem::path other = dir_ / "other.bjt";
  {
    EditorSession scratch;
    test::ScriptedDialogs none;
    ASSERT_TRUE(WriteWorld(scratch, none, other));
  }
  dialogs_.Queue(true);
  dialogs_.Queue(dir_ / "mine.bjt");
  window.HandOver(QString::fromStdString(other.string()));
  window.Outside().RunWhenIdle();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "mine.bjt"));
  EXPECT_EQ(window.Session().CurrentFile, other);

  // Closing: Cancel keeps the window open.
  Trigger(window, "mo_Cube");
  dialogs_.Queue(test::ScriptedDialogs::Cancel{});
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.Session().World().Count(), 1);
  dialogs_.Queue(false);
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(dialogs_.AllAnswered());
}

}  // namespace
}  // namespace zelmor
