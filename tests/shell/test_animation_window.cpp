/*
 * Tests drive the animation window through its real widgets. Each test starts the main window with
 * its views closed, opens the form with its toolbar button, then acts on it with clicks, keys,
 * menu actions and drops. It then checks the tree model, the view's current index, the cube in the
 * world and the undo history. The fixture names buttons and actions by object name and processes
 * pending events after each action, so the next check sees its effect. Frame-loop passes run only
 * through Frame with the test clock. Dialogs are answered either by the scripted queue or, for the
 * real Qt dialogs, by WhenModal from inside their own event loop.
 */
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "animation/animation_fixtures.h"
#include "editing/animation_commands.h"
#include "editing/drag.h"
#include "editing/file_commands.h"
#include "editing/session_writes.h"
#include "editing/world_edits.h"
#include "forms/animation_tree_model.h"
#include "forms/form_anim.h"
#include "platform/qt_dialogs.h"
#include "shell_fixture.h"

namespace zelmor {
namespace {

class AnimationWindow : public test::ShellTest {
 protected:
  // The editor with its views closed and the animation window shown by its button.
  TFObjet& StartShown() {
    // "0" goes into optPetitsBoutons, and the written options file makes the start not a first
    // run, so only the animation window opens.
    WriteUserOptions("0", test::kNoViews);
    TFObjet& window = Start();
    // The click toggles the form on; processing events lets the show finish before isVisible is
    // read.
    Button(window, "ToolButton_Anim")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form().isVisible());
    return window;
  }
  // The form belongs to the controller and exists only once Start has made the window, so every
  // helper below needs StartShown first.
  TForm_Anim& Form() { return *window_->Controller().FormAnim(); }
  QTreeView& Tree() { return Form().TreeView1(); }
  AnimationTreeModel& Model() { return Form().TreeModel(); }
  EditorSession& Session() { return window_->Session(); }
  // ASSERT_* cannot be used in a function that returns a value, so a missing button is recorded
  // with EXPECT_NE and the caller gets null.
  static QToolButton* Button(QWidget& in, const char* name) {
    auto* button = in.findChild<QToolButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  // Menu items are QActions found among the form's children by object name; the ASSERT ends only
  // this helper, not the test.
  void Trigger(const char* item) {
    auto* action = Form().findChild<QAction*>(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
    QCoreApplication::processEvents();
  }
  void Click(const char* button) {
    Button(Form(), button)->click();
    QCoreApplication::processEvents();
  }
  // An AnimationNode of {a, -1} is animation a's own row and {a, f} its frame f, so Text({0, -1})
  // is an animation's name and Text({0, 0}) a frame's number.
  QString Text(AnimationNode node) { return Model().IndexOf(node).data().toString(); }
  // A click on a node's text, as the user selects it.
  void ClickNode(AnimationNode node) {
    const QModelIndex index = Model().IndexOf(node);
    ASSERT_TRUE(index.isValid());
    // Scrolled first, because visualRect of a row outside the viewport gives no point a click
    // could reach.
    Tree().scrollTo(index);
    const QRect rect = Tree().visualRect(index);
    // The offset puts the press inside the row's text rather than on its left edge.
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(24, 4));
    QCoreApplication::processEvents();
  }
  // A right click as the window system delivers it (press, then the context menu, then
  // release) on a point of the tree's viewport; the pop-up it opened.
  QMenu* RightClick(QPoint at) {
    // The pop-up is looked up before the press so that its aboutToShow can be watched while the
    // press is delivered.
    auto* popup = Form().findChild<QMenu*>(QStringLiteral("PopupMenu_TreeView"));
    EXPECT_NE(popup, nullptr);
    bool shown = false;
    const auto connection = QObject::connect(popup, &QMenu::aboutToShow, [&] { shown = true; });
    // The press goes to the form's window handle, so the point is mapped from the viewport into
    // form coordinates; delivered this way it also produces the context-menu event.
    const QPoint point = Tree().viewport()->mapTo(&Form(), at);
    QTest::mousePress(Form().windowHandle(), Qt::RightButton, {}, point);
    QCoreApplication::processEvents();
    // Disconnected here because the lambda captures the local shown, which dies when the helper
    // returns.
    QObject::disconnect(connection);
    EXPECT_TRUE(shown);
    // Closed before the button goes up, so the release picks no item.
    popup->hide();
    QTest::mouseRelease(Form().windowHandle(), Qt::RightButton, {}, point);
    QCoreApplication::processEvents();
    return popup;
  }
  // The same offset as ClickNode, so a right click lands on the text the user would click.
  QPoint OnText(AnimationNode node) {
    return Tree().visualRect(Model().IndexOf(node)).topLeft() + QPoint(24, 4);
  }
  bool Enabled(const char* item) {
    auto* action = Form().findChild<QAction*>(QString::fromLatin1(item));
    EXPECT_NE(action, nullptr) << item;
    // A missing action counts as disabled, on top of the recorded failure.
    return action && action->isEnabled();
  }
  // The cube is the world's first child; tests that read it create it with NouvelObjet("mo_Cube")
  // first.
  float CubeX() { return Write(Session()).World().Child(0).Position.X(); }
  void MoveCube(float dx) {
    TGLBaseSceneObject& cube = Write(Session()).World().Child(0);
    // Moves the cube by dx along X from where it stands, through the session so the change goes
    // the same way as a user's edit.
    SetPlacement(Session(), cube, MovedBy(cube, {dx, 0, 0}));
  }
};

// Runs `act` on the modal dialog once it is shown (the dialog's own event loop runs it).
void WhenModal(std::function<void(QDialog&)> act) {
  // The zero timer runs on the next event-loop pass. If no modal dialog is up yet, it queues
  // itself again, so it polls once per pass until the dialog's own loop is running. It must
  // therefore be called before the call that opens the dialog.
  QTimer::singleShot(0, [act = std::move(act)]() mutable {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
      act(*dialog);
    else
      WhenModal(std::move(act));
  });
}

// On an empty tree the first Add frame makes a named animation with frame 0; later adds append
// frames and select them.
TEST_F(AnimationWindow, NewAnimationsAndTheFirstAddFrameOnAnEmptyTree) {
  StartShown();
  Click("ToolButton_AjouteFrame");
  ASSERT_EQ(Model().rowCount(), 1);
  EXPECT_EQ(Text({0, -1}), "Nouvelle Animation");
  EXPECT_EQ(Text({0, 0}), "0");
  Click("ToolButton_AjouteFrame");
  EXPECT_EQ(Model().rowCount(Model().IndexOf({0, -1})), 2);
  EXPECT_EQ(Text({0, 1}), "1");
  EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({0, 1}));
  // Each new animation gets its name with a counter (1, 2) and a frame 0, which becomes the
  // current node.
  for (int i = 0; i < 2; ++i) Trigger("PMTV_NouvelleAnimation");
  ASSERT_EQ(Model().rowCount(), 3);
  EXPECT_EQ(Text({1, -1}), "Nouvelle Animation1");
  EXPECT_EQ(Text({2, -1}), "Nouvelle Animation2");
  EXPECT_EQ(Text({2, 0}), "0");
  EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({2, 0}));
  // Undo takes the step and the selection back.
  window_->Controller().UndoClick();
  QCoreApplication::processEvents();
  EXPECT_EQ(Model().rowCount(), 2);
  EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({1, 0}));
}

TEST_F(AnimationWindow, AnOpenedWorldShowsEveryAnimationExpandedWithTheFirstNodeSelected) {
  TFObjet& window = StartShown();
  window.Controller().NouvelObjet("mo_Cube");
  // Each new animation starts with frame 0 and thirty adds follow, so every animation has 31
  // frames and the last one is {a, 30}.
  for (int a = 0; a < 3; ++a) {
    Trigger("PMTV_NouvelleAnimation");
    for (int f = 0; f < 30; ++f) Click("ToolButton_AjouteFrame");
  }
  const std::filesystem::path file = dir_ / "three.anm";
  ASSERT_TRUE(WriteWorld(Session(), dialogs_, file));
  ASSERT_TRUE(window.Controller().OuvreMonde(file, false));
  // Opening the world may leave the form hidden, so it is shown again before the tree is read.
  if (!Form().isVisible()) Button(window, "ToolButton_Anim")->click();
  QCoreApplication::processEvents();
  ASSERT_EQ(Model().rowCount(), 3);
  EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({0, -1}));
  // Every animation node is expanded and its frames are rows of the view, down to the last.
  const auto expectShown = [&](bool expanded) {
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(Tree().isExpanded(Model().IndexOf({a, -1})), expanded) << a;
      const QModelIndex last = Model().IndexOf({a, 30});
      // Scrolling to a row would expand its parent: only a shown row is looked for.
      if (!expanded) {
        // A row under a collapsed parent has an empty visual rectangle.
        EXPECT_FALSE(Tree().visualRect(last).isValid()) << a;
        continue;
      }
      Tree().scrollTo(last);
      const QRect rect = Tree().visualRect(last);
      // Finding the last row at its own centre proves it is laid out in the view, not just present
      // in the model.
      EXPECT_EQ(Tree().indexAt(rect.center()), last) << a;
    }
  };
  expectShown(true);
  Trigger("PMTV_RduitTout");
  expectShown(false);
  Trigger("PMTV_DvelopperTout");
  expectShown(true);
}

// Frames are stored at X 0, 1 and 2, and a final move of 5 leaves the cube at 7 without storing
// it; selecting a node must restore a stored frame without adding an undo step.
TEST_F(AnimationWindow, SelectingNodesMovesTheWorldWithoutAStep) {
  TFObjet& window = StartShown();
  window.Controller().NouvelObjet("mo_Cube");
  Click("ToolButton_AjouteFrame");
  for (int k = 0; k < 2; ++k) {
    MoveCube(1);
    Click("ToolButton_AjouteFrame");
  }
  MoveCube(5);
  const std::size_t steps = Session().Undo().UndoCount();
  // The last frame added is the current node: another one first.
  ClickNode({0, 1});
  EXPECT_EQ(CubeX(), 1.0f);
  ClickNode({0, 2});
  EXPECT_EQ(CubeX(), 2.0f);
  ClickNode({0, -1});
  // The animation's own node puts the world in its first frame, so X goes back to 0.
  EXPECT_EQ(CubeX(), 0.0f);
  EXPECT_EQ(Session().Undo().UndoCount(), steps);
  auto* panel = Form().findChild<QLabel*>("StatusPanel1");
  EXPECT_TRUE(panel->text().startsWith("Animation : 0")) << panel->text().toStdString();
  ClickNode({0, 2});
  // Frame 2 of animation 0 shows 2.00 s in the time panel.
  EXPECT_EQ(Form().findChild<QLabel*>("StatusTime")->text(), "2.00 s");
}

TEST_F(AnimationWindow, ASoundMarksItsFrameAndPlaysWhenTheFrameIsSelected) {
  StartShown();
  test::RecordingSound sound;
  // The recording output collects each sound played, as its bytes, instead of sending it to a
  // device.
  Write(Session()).Animations().SetSoundOutput(&sound);
  for (int i = 0; i < 3; ++i) Click("ToolButton_AjouteFrame");
  ClickNode({0, 1});
  test::WriteFile(dir_ / "ding.wav", test::MakeWav(12, 'd'));
  // The queued path answers the file dialog that Choose a sound opens.
  dialogs_.Queue(dir_ / "ding.wav");
  Trigger("PMTV_ChoisirUnSon");
  // Image indices: 3 for the frame holding the sound, 1 for a plain frame, 2 for an animation
  // node.
  EXPECT_EQ(Model().ImageIndex(Model().IndexOf({0, 1})), 3);
  EXPECT_EQ(Model().ImageIndex(Model().IndexOf({0, 2})), 1);
  EXPECT_EQ(Model().ImageIndex(Model().IndexOf({0, -1})), 2);
  // The node shows the strip's sound-frame picture.
  const QIcon shown = qvariant_cast<QIcon>(Model().IndexOf({0, 1}).data(Qt::DecorationRole));
  // Node pictures sit in the button image list after the first kNodeImages entries, so index 3
  // maps to entry kNodeImages + 3.
  ASSERT_GT(window_->Controller().ImageListBoutons().size(),
            static_cast<std::size_t>(kNodeImages + 3));
  EXPECT_EQ(shown.pixmap(16).toImage(),
            window_->Controller().ImageListBoutons()[kNodeImages + 3].pixmap(16).toImage());
  EXPECT_NE(shown.pixmap(16).toImage(),
            window_->Controller().ImageListBoutons()[kNodeImages + 1].pixmap(16).toImage());
  // Cleared so that only the plays caused by the two clicks below are counted.
  sound.played.clear();
  ClickNode({0, 0});
  EXPECT_TRUE(sound.played.empty());
  ClickNode({0, 1});
  ASSERT_EQ(sound.played.size(), 1u);
  EXPECT_EQ(sound.played[0], test::MakeWav(12, 'd'));
  // Reset because the model would otherwise keep a pointer to this local recorder after the test.
  Write(Session()).Animations().SetSoundOutput(nullptr);
}

TEST_F(AnimationWindow, TheOnlyFrameIsAskedAboutAndKept) {
  StartShown();
  Click("ToolButton_AjouteFrame");
  ClickNode({0, 0});
  dialogs_.Queue(true);
  Trigger("PMTV_Supprimer");
  // An answered queue shows that the question was put; the only frame stays even though the answer
  // was yes.
  EXPECT_TRUE(dialogs_.AllAnswered());
  EXPECT_EQ(Model().rowCount(Model().IndexOf({0, -1})), 1);
  // The Delete key in the tree asks the same.
  dialogs_.Queue(true);
  QTest::keyClick(&Tree(), Qt::Key_Delete);
  EXPECT_TRUE(dialogs_.AllAnswered());
  EXPECT_EQ(Model().rowCount(Model().IndexOf({0, -1})), 1);
}

TEST_F(AnimationWindow, TheDeleteKeyInTheTreeDeletesTheNodeAndLeavesTheWorldsObjects) {
  TFObjet& window = StartShown();
  window.Controller().NouvelObjet("mo_Cube");
  ASSERT_EQ(Write(Session()).World().Children().size(), 1u);
  Click("ToolButton_AjouteFrame");
  Click("ToolButton_AjouteFrame");
  ClickNode({0, 1});
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), 2000));
  Tree().setFocus();
  ASSERT_TRUE(Form().TreeHasFocus());
  // Held over several passes of the frame loop, which polls the key editor-wide.
  dialogs_.Queue(true);
  QTest::keyPress(&Tree(), Qt::Key_Delete);
  double t = 1;
  for (int i = 0; i < 5; ++i) Frame(t += 0.02);
  QTest::keyRelease(&Tree(), Qt::Key_Delete);
  Frame(t += 0.02);
  ASSERT_EQ(dialogs_.Asked().size(), 1u);
  // The question's text comes from the language file at that path.
  EXPECT_EQ(dialogs_.Asked()[0].text, Session().Text().TextAtPath("Animations\\DeleteFrame"));
  EXPECT_EQ(Model().rowCount(Model().IndexOf({0, -1})), 1);
  EXPECT_EQ(Write(Session()).World().Children().size(), 1u);
  // Elsewhere the key still deletes the selected objects.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
  dialogs_.Queue(true);
  QTest::keyPress(&window, Qt::Key_Delete);
  Frame(t += 0.02);
  QTest::keyRelease(&window, Qt::Key_Delete);
  EXPECT_TRUE(dialogs_.AllAnswered());
  EXPECT_EQ(Write(Session()).World().Children().size(), 0u);
}

TEST_F(AnimationWindow, DroppingASoundFrameOnAnotherAnimationTakesTheSoundAlong) {
  StartShown();
  Click("ToolButton_AjouteFrame");
  Click("ToolButton_AjouteFrame");
  Trigger("PMTV_NouvelleAnimation");
  TObjAnimations& model = Write(Session()).Animations();
  // Duration and sound are set on the model directly, so the drop is checked for carrying them
  // along.
  model.Animations[0].Frames[0].Duree = 640;
  model.Animations[0].SetSound(test::MakeWav(6, 'z'), 0);
  ClickNode({0, 0});
  // The tree drags its selected node (the view's own drag; a drop event reaches the view only
  // inside a real drag, so the window's drop handler is called at the drop point).
  const QModelIndex target = Model().IndexOf({1, -1});
  const QPoint at = Tree().visualRect(target).topLeft() + QPoint(24, 4);
  Form().DropAt(at);
  QCoreApplication::processEvents();
  // Animation 1 already had its frame 0, so the dropped frame becomes frame 1 and takes the sound
  // index 1 with it, while animation 0 loses the sound (-1).
  ASSERT_EQ(model.Animations[1].Frames.size(), 2u);
  EXPECT_EQ(model.Animations[1].Frames[1].Duree, 640);
  EXPECT_EQ(model.Animations[1].NumFrameSon, 1);
  EXPECT_EQ(model.Animations[1].FichierSon, test::MakeWav(6, 'z'));
  EXPECT_EQ(model.Animations[0].NumFrameSon, -1);
  EXPECT_EQ(Model().rowCount(Model().IndexOf({0, -1})), 1);
  EXPECT_EQ(Model().ImageIndex(Model().IndexOf({1, 1})), 3);
  EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({1, 1}));
  // A drop to the right of a node's text does nothing.
  const std::size_t steps = Session().Undo().UndoCount();
  // Two pixels from the viewport's right edge is on the target's row but past its text.
  Form().DropAt(QPoint(Tree().viewport()->width() - 2, at.y()));
  EXPECT_EQ(Session().Undo().UndoCount(), steps);
  // Undo puts the frame, the sound and the selection back.
  window_->Controller().UndoClick();
  QCoreApplication::processEvents();
  EXPECT_EQ(model.Animations[0].NumFrameSon, 0);
  EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({0, 0}));
}

TEST_F(AnimationWindow, TheSpeedBarShowsTheSpeed) {
  StartShown();
  auto* bar = Form().findChild<QSlider*>("TrackBar1");
  auto* panel = Form().findChild<QLabel*>("StatusPanel0");
  const std::vector<std::pair<int, const char*>> cases = {
      {-1, "0.50"}, {5, "32.00"}, {-5, "0.03"}, {0, "1.00"}};
  for (const auto& [position, text] : cases) {
    bar->setValue(position);
    EXPECT_TRUE(panel->text().endsWith(text)) << panel->text().toStdString();
    EXPECT_TRUE(panel->text().startsWith("Speed : "));
    EXPECT_FLOAT_EQ(Write(Session()).Animations().Vitesse, std::ldexp(1.0f, position));
  }
}

TEST_F(AnimationWindow, TheSpeedIsASettingThatUndoAndRedoLeaveAlone) {
  StartShown();
  Click("ToolButton_AjouteFrame");
  Click("ToolButton_AjouteFrame");
  Trigger("PMTV_NouvelleAnimation");
  ClickNode({0, -1});
  Trigger("PMTV_Enboucle");
  ClickNode({1, -1});
  dialogs_.Queue(true);
  Trigger("PMTV_Supprimer");
  ASSERT_EQ(Write(Session()).Animations().Count(), 1);
  const std::size_t steps = Session().Undo().UndoCount();
  auto* bar = Form().findChild<QSlider*>("TrackBar1");
  // Position 2 sets speed 2^2 = 4, and setting it adds no undo step.
  bar->setValue(2);
  EXPECT_EQ(Session().Undo().UndoCount(), steps);
  // Undoing the deletion and the loop, then redoing them, keeps every animation at speed 4.
  TObjAnimations& model = Write(Session()).Animations();
  const auto expectSpeed = [&](float speed, const char* when) {
    for (const TObjAnimation& a : model.Animations) EXPECT_EQ(a.Vitesse, speed) << when;
    EXPECT_EQ(model.Vitesse, speed) << when;
    // The bar shows log2 of the speed, so speed 4 must leave it at 2.
    EXPECT_EQ(bar->value(), static_cast<int>(std::log2(speed))) << when;
  };
  window_->Controller().UndoClick();
  QCoreApplication::processEvents();
  ASSERT_EQ(model.Count(), 2);
  expectSpeed(4.0f, "undo delete");
  // Read after undoing the deletion, so the next undo must flip this loop flag and the two redos
  // must restore it.
  const bool looped = model.Animations[0].Loop;
  window_->Controller().UndoClick();
  QCoreApplication::processEvents();
  EXPECT_NE(model.Animations[0].Loop, looped);
  expectSpeed(4.0f, "undo loop");
  window_->Controller().RedoClick();
  window_->Controller().RedoClick();
  QCoreApplication::processEvents();
  EXPECT_EQ(model.Count(), 1);
  EXPECT_EQ(model.Animations[0].Loop, looped);
  expectSpeed(4.0f, "redo");
  // Delete all sets the speed back to 1; one set afterwards is kept by its undo.
  dialogs_.Queue(true);
  // Delete all is confirmed by the queued answer and puts the bar back to 0.
  Trigger("PMTV_SupprimeTout");
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), 0);
  // Speed 0.5 is set after Delete all; undoing Delete all brings the animation back at 0.5, not at
  // the earlier 4.
  bar->setValue(-1);
  window_->Controller().UndoClick();
  QCoreApplication::processEvents();
  ASSERT_EQ(model.Count(), 1);
  expectSpeed(0.5f, "undo delete all");
}

TEST_F(AnimationWindow, CloseBoxThenOneClickOnTheMainButtonShowsItAgain) {
  TFObjet& window = StartShown();
  QToolButton* anim = Button(window, "ToolButton_Anim");
  EXPECT_TRUE(anim->isChecked());
  Form().move(300, 200);
  Form().close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Form().isVisible());
  EXPECT_FALSE(anim->isChecked());
  // Closing by the close box also clears the stored placement's visibility, not just the button.
  EXPECT_FALSE(window.Controller().PlaceAnim().Visible);
  anim->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Form().isVisible());
  EXPECT_TRUE(anim->isChecked());
  // The window's own exit button closes it through the main window's toggle.
  Click("ToolButton_Quitter");
  EXPECT_FALSE(Form().isVisible());
  EXPECT_FALSE(anim->isChecked());
}

TEST_F(AnimationWindow, RenamingKeepsTheTypedTextAndStoresTwentyCharacters) {
  StartShown();
  Click("ToolButton_AjouteFrame");
  ClickNode({0, -1});
  const QModelIndex node = Model().IndexOf({0, -1});
  Tree().edit(node);
  auto* editor = Tree().findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // A 24-character text plus one more character makes 25.
  editor->setText("Vingt-cinq caractères !!");
  editor->setText(editor->text() + "!");  // 25 characters
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(Text({0, -1}), "Vingt-cinq caractères !!!");
  // The model keeps only the first 20 characters, which here ends at "caractère" without its
  // trailing space, while the tree shows all 25.
  EXPECT_EQ(Write(Session()).Animations().Animations[0].Nom, "Vingt-cinq caractère");
  window_->Controller().UndoClick();
  QCoreApplication::processEvents();
  EXPECT_EQ(Text({0, -1}), "Nouvelle Animation");
}

TEST_F(AnimationWindow, TheTreeFollowsPlaybackAndStopLeavesTheWorldWhereItIs) {
  TFObjet& window = StartShown();
  window.Controller().NouvelObjet("mo_Cube");
  Click("ToolButton_AjouteFrame");
  MoveCube(2);
  Click("ToolButton_AjouteFrame");
  Trigger("PMTV_NouvelleAnimation");
  MoveCube(-4);
  Click("ToolButton_AjouteFrame");
  TObjAnimations& model = Write(Session()).Animations();
  // Chains animation 0 to animation 1, so playback moves into animation 1 once animation 0 ends.
  model.Animations[0].Suivante = 1;
  ClickNode({0, -1});
  // Space in the tree plays.
  QTest::keyClick(&Tree(), Qt::Key_Space);
  EXPECT_TRUE(Form().Playing());
  EXPECT_TRUE(Button(Form(), "ToolButton_Lecture")->isChecked());
  // Add frame is disabled while playing.
  EXPECT_FALSE(Button(Form(), "ToolButton_AjouteFrame")->isEnabled());
  double t = 1;
  Frame(t);
  // The first Frame sets the start time; five steps of 0.25 s stay inside frame 0, so the tree
  // keeps the animation's node.
  for (int i = 0; i < 5; ++i) Frame(t += 0.25);  // inside frame 0 of animation 0
  EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({0, -1}));
  // Another ten steps (2.5 s) go past both frames, and the tree follows to animation 1's node.
  for (int i = 0; i < 10; ++i) Frame(t += 0.25);  // past both frames of animation 0
  EXPECT_EQ(model.Current, 1);
  EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({1, -1}));
  Frame(t += 0.3);
  const float x = CubeX();
  Click("ToolButton_Stop");
  EXPECT_FALSE(Form().Playing());
  EXPECT_FALSE(model.Compacted);
  // Stop keeps the cube where playback left it, and later passes of the loop do not move it.
  EXPECT_EQ(CubeX(), x);
  Frame(t += 1);
  EXPECT_EQ(CubeX(), x);
}

TEST_F(AnimationWindow, PlaybackBringsAnAnimationOutOfSightToTheTopOfTheTree) {
  StartShown();
  for (int i = 0; i < 40; ++i) Trigger("PMTV_NouvelleAnimation");
  // With forty animation rows in a 300-pixel-high window, most rows are out of sight.
  Form().resize(Form().width(), 300);
  Click("ToolButton_Lecture");
  ASSERT_TRUE(Form().Playing());
  // The index at y = 2 is the row at the top of the viewport.
  const auto top = [&] { return Tree().indexAt(QPoint(30, 2)); };
  const auto follow = [&](int n) {
    Form().SelectAnimationNode(n);
    QCoreApplication::processEvents();
    EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({n, -1})) << n;
  };
  follow(0);
  EXPECT_EQ(top(), Model().IndexOf({0, -1}));
  follow(1);
  EXPECT_EQ(top(), Model().IndexOf({0, -1}));
  follow(30);
  // Animation 30 was out of sight, so following it scrolls it to the top; 31 and 32 are already
  // visible.
  EXPECT_EQ(top(), Model().IndexOf({30, -1}));
  // The next ones are in sight already: the view stays.
  follow(31);
  follow(32);
  EXPECT_EQ(top(), Model().IndexOf({30, -1}));
  follow(2);
  // Animation 2 lies above the current top, so it too is brought to the top.
  EXPECT_EQ(top(), Model().IndexOf({2, -1}));
}

// The user selected a frame, moved the cube, then right-clicks: the world stays as the user
// left it, the selection too, and the menu is the one for the node under the pointer.
TEST_F(AnimationWindow, ARightClickOpensTheMenuWithoutSelectingOrMovingTheWorld) {
  TFObjet& window = StartShown();
  window.Controller().NouvelObjet("mo_Cube");
  Click("ToolButton_AjouteFrame");
  MoveCube(1);
  Click("ToolButton_AjouteFrame");
  ClickNode({0, 0});
  // Selecting frame 0 put the cube at its stored X of 0; moving it to 3 afterwards is the unsaved
  // change that right clicks must keep.
  ASSERT_EQ(CubeX(), 0.0f);
  MoveCube(3);
  struct Case {
    AnimationNode node;  // {-1, -1}: empty space below the nodes
    bool onlyNew;
  };
  for (const Case& c :
       {Case{{0, 1}, true}, Case{{0, -1}, true}, Case{{-1, -1}, true}, Case{{0, 0}, false}}) {
    SCOPED_TRACE(testing::Message() << c.node.Animation << "," << c.node.Frame);
    const QPoint at =
        c.node.Animation < 0 ? QPoint(30, Tree().viewport()->height() - 3) : OnText(c.node);
    RightClick(at);
    EXPECT_EQ(CubeX(), 3.0f);
    EXPECT_EQ(Tree().currentIndex(), Model().IndexOf({0, 0}));
    EXPECT_EQ(Session().Actuel(), (AnimationNode{0, 0}));
    EXPECT_EQ(Enabled("PMTV_NouvelleAnimation"), c.onlyNew);
    EXPECT_EQ(Enabled("PMTV_MetAJourFrame"), !c.onlyNew);
    EXPECT_EQ(Enabled("PMTV_Duree"), !c.onlyNew);
    EXPECT_FALSE(Enabled("PMTV_AjouteFrame"));
    EXPECT_TRUE(Enabled("PMTV_SupprimeTout"));
    // A right click must not start renaming the node under it.
    EXPECT_FALSE(dynamic_cast<AnimationTree&>(Tree()).Editing());
  }
  // On the selected frame, updating it takes the world as the user left it.
  Trigger("PMTV_MetAJourFrame");
  // The update stores the unsaved X of 3 into frame 0's component.
  EXPECT_EQ(Write(Session()).Animations().Animations[0].Frames[0].Components[0].Position.x, 3.0f);
}

// The next-animation dialog: the language's button texts, and the choice by its place in the
// list, also among animations of the same name.
TEST_F(AnimationWindow, TheNextAnimationDialogChoosesByPlace) {
  StartShown();
  QtDialogs qt(&Form());
  NextAnimationRequest request;
  request.caption = "Suivante";
  // "Marche" appears at places 0, 2 and 3, so only the place identifies the item the user picks.
  request.names = {"Marche", "Saut", "Marche", "Marche"};
  request.okText = "Valider";
  request.cancelText = "Abandonner";
  request.selected = 3;
  enum class How { kOk, kDoubleClick, kCancel, kPreselected };
  struct Case {
    How how;
    std::optional<int> chosen;
  };
  for (const Case& c : {Case{How::kOk, 2}, Case{How::kDoubleClick, 2}, Case{How::kCancel, {}},
                        Case{How::kPreselected, 3}}) {
    SCOPED_TRACE(static_cast<int>(c.how));
    // Queued before NextAnimation, which blocks in the dialog's loop until the dialog closes.
    WhenModal([&](QDialog& dialog) {
      auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"));
      auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Button_OK"));
      auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("Button_Annuler"));
      if (!list || !ok || !cancel) {
        ADD_FAILURE() << "not the next-animation dialog";
        dialog.reject();
        return;
      }
      EXPECT_EQ(ok->text(), "Valider");
      EXPECT_EQ(cancel->text(), "Abandonner");
      EXPECT_EQ(list->count(), 4);
      EXPECT_EQ(list->currentRow(), 3);
      // The centre of the third item, a duplicate name, which the OK and double-click cases
      // choose.
      const QPoint third = list->visualItemRect(list->item(2)).center();
      switch (c.how) {
        case How::kOk:
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
          QTest::mouseClick(ok, Qt::LeftButton);
          break;
        case How::kDoubleClick:
          // Through the window, which makes the double click of two clicks as the system does.
          QTest::mouseDClick(dialog.windowHandle(), Qt::LeftButton, {},
                             list->viewport()->mapTo(&dialog, third));
          break;
        case How::kCancel:
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
          QTest::mouseClick(cancel, Qt::LeftButton);
          break;
        case How::kPreselected:
          QTest::mouseClick(ok, Qt::LeftButton);
          break;
      }
      // A dialog still open would block NextAnimation forever, so it is rejected after the failure
      // is recorded.
      if (dialog.isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog.reject();
      }
    });
    EXPECT_EQ(qt.NextAnimation(request), c.chosen);
  }
}

// The duration dialog keeps what was typed however it is closed, shows its unit and steps by
// 100 ms.
TEST_F(AnimationWindow, TheDurationDialogKeepsTheTypedValueHoweverItCloses) {
  StartShown();
  QtDialogs qt(&Form());
  enum class Close { kEnter, kCloseBox, kEscape };
  for (const Close how : {Close::kEnter, Close::kCloseBox, Close::kEscape}) {
    SCOPED_TRACE(static_cast<int>(how));
    WhenModal([&](QDialog& dialog) {
      auto* spin = dialog.findChild<QSpinBox*>(QStringLiteral("SpinEdit1"));
      if (!spin) {
        ADD_FAILURE() << "no spin edit";
        dialog.reject();
        return;
      }
      EXPECT_EQ(spin->value(), 1000);
      // The unit counts as shown whether it is the spin box's suffix or a separate label.
      bool unit = spin->suffix().trimmed() == "ms";
      for (const QLabel* label : dialog.findChildren<QLabel*>()) unit |= label->text() == "ms";
      EXPECT_TRUE(unit);
      // One Up key press goes from 1000 to 1100, a step of 100.
      QTest::keyClick(spin, Qt::Key_Up);
      EXPECT_EQ(spin->value(), 1100);
      spin->selectAll();
      QTest::keyClicks(spin, "2450");
      switch (how) {
        case Close::kEnter:
          QTest::keyClick(spin, Qt::Key_Return);
          break;
        case Close::kCloseBox:
          dialog.close();
          break;
        case Close::kEscape:
          QTest::keyClick(spin, Qt::Key_Escape);
          break;
      }
      if (dialog.isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog.reject();
      }
    });
    // Enter, the close box and Escape all return the typed 2450 rather than the starting 1000.
    EXPECT_EQ(qt.Duration("Durée", 1000), 2450);
  }
}

// A window manager cuts a title wider than its window: the small dialogs are made wide enough
// for their whole title.
TEST_F(AnimationWindow, TheSmallDialogsShowTheirWholeTitle) {
  StartShown();
  QtDialogs qt(&Form());
  const std::string caption = "Animation to export for POV-Ray, or none for the still scene";
  // Each check queues one WhenModal, so it is called again before each blocking dialog; every
  // dialog is rejected once measured.
  const auto check = [&] {
    WhenModal([&](QDialog& dialog) {
      // The dialog's width must be at least the caption's width in the dialog's own font.
      EXPECT_GE(dialog.width(),
                dialog.fontMetrics().horizontalAdvance(QString::fromStdString(caption)))
          << dialog.objectName().toStdString();
      dialog.reject();
    });
  };
  check();
  qt.Duration(caption, 1000);
  check();
  NextAnimationRequest request;
  request.caption = caption;
  request.names = {"A"};
  qt.NextAnimation(request);
}

}  // namespace
}  // namespace zelmor
