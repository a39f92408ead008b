// Every shipped tutorial done in the real editor the way a person reads it: each step's ring is
// placed where the editor answers, on something on show and enabled, and the step is then done
// there as its text says (clicks, menus, drags, the dialogs' answers). At the end the tutorial's
// result exists: the saved world, the saved animation with its sound, the recorded video.
// The player's part (reading the file, asking where its targets are, naming its data folder) is
// played here through the editor's own answers.

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "editing/session_writes.h"
#include "forms/form_anim.h"
#include "shell/outside_events.h"
#include "shell/tutorial_link.h"
#include "shell/tutorial_targets.h"
#include "shell_fixture.h"
#include "sim_file.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"

namespace zelmor::test {
namespace {

namespace fs = std::filesystem;

std::string Describe(const gidane::Target& target) {
  const TTutorialMessage& r = target.Request;
  return target.Kind.toStdString() + " " + r.Name1 + "." + r.Name2 + "." + r.Name3;
}

void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

// A press, many small moves and a release, as a hand makes them.
void DragIn(QWidget& widget, QPoint from, QPoint to) {
  SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  constexpr int kMoves = 30;
  for (int step = 1; step <= kMoves; ++step)
    SendMouse(widget, QEvent::MouseMove, from + (to - from) * step / kMoves, Qt::NoButton,
              Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void ClickIn(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(widget, QEvent::MouseButtonPress, at, button, button);
  SendMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

class TutorialWalkthrough : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The program folder as installed: the tutorials and the example files.
    fs::copy(ShippedData() / "Didacticiel", program_ / "Didacticiel", fs::copy_options::recursive);
    fs::copy(ShippedData() / "Fichiers", program_ / "Fichiers",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteUserOptions("1", kNoViews);
    fs::create_directories(dir_ / "documents");
  }

  // A right click on a row of the tree, as the window system gives it: the press and release,
  // then the request for a context menu.
  static void RightClickRow(QTreeView& tree, QPoint at) {
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree.viewport(), &event);
  }

  std::string Told() const {
    std::string told;
    for (const std::string& message : dialogs_.Messages()) told += message + "\n";
    return told;
  }

  TFObjet& StartIn(const char* language) {
    TFObjet& window = Start();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    Frame(0.1);
    if (std::string(language) != "English.xml") {
      dialogs_.Queue(program_ / "Langues" / language);
      window.Controller().ChooseLanguage();
    }
    return window;
  }

  // Reads the tutorial and names its data folder to the editor, as the player does.
  gidane::Tutorial Begin(TFObjet& window, const std::string& file) {
    gidane::Tutorial tutorial =
        gidane::ReadSimFile(QString::fromStdString((program_ / "Didacticiel" / file).string()));
    if (!tutorial.DataFolder.isEmpty()) {
      TTutorialMessage data;
      data.Code = kCodeDataFolder;
      data.Name1 = tutorial.DataFolder.toStdString();
      window.Controller().Tutorials().HandlePlayerRequest(data);
      // The request changes the editor: it runs once the editor is idle, as here.
      window.Controller().Outside().RunWhenIdle();
    }
    current_ = file;
    return tutorial;
  }

  // The target that takes the ring now (the first one the editor places on the screen): it
  // must be there and enabled, or the step cannot be done as it says.
  void CheckRing(const gidane::Step& step, int number) {
    if (step.Targets.empty()) return;
    for (const gidane::Target& target : step.Targets) {
      const TargetAnswer found = LocateTarget(target.Request);
      if (!target.GivesPoint() || !found.Point) continue;
      EXPECT_EQ(found.State, kTargetFound) << current_ << ", step " << number << ": the ring shows "
                                           << Describe(target) << " disabled";
      return;
    }
    ADD_FAILURE() << current_ << ", step " << number << ": no target on the screen";
  }

  // The ring's point for this target, which must be on show and enabled.
  QPoint Ring(const gidane::Target& target) {
    const TargetAnswer found = LocateTarget(target.Request);
    EXPECT_EQ(found.State, kTargetFound) << current_ << ": " << Describe(target);
    if (!found.Point) return {};
    return QPoint(found.Point->X, found.Point->Y);
  }

  QWidget& Widget(const gidane::Target& target) {
    QWidget* form = FindForm(target.Request.Name1);
    EXPECT_NE(form, nullptr) << Describe(target);
    auto* widget = qobject_cast<QWidget*>(FindComponent(*form, target.Request.Name2));
    EXPECT_NE(widget, nullptr) << Describe(target);
    return *widget;
  }

  // A click where the ring of a control target is.
  void ClickRing(const gidane::Target& target, Qt::MouseButton button = Qt::LeftButton) {
    QWidget& widget = Widget(target);
    const QPoint at = widget.mapFromGlobal(Ring(target));
    EXPECT_TRUE(widget.rect().contains(at)) << Describe(target);
    QTest::mouseClick(&widget, button, {}, at);
    QCoreApplication::processEvents();
  }

  // Opens a pop-up menu with `open`, then clicks the item that the ring shows in it. Menus of
  // toolbar buttons run a loop of their own while up: the item is chosen from inside it.
  void ChooseInMenu(const gidane::Target& item, const std::function<void()>& open) {
    bool chosen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* form = FindForm(item.Request.Name1);
      auto* menu = form ? qobject_cast<QMenu*>(FindComponent(*form, item.Request.Name2)) : nullptr;
      if (!menu || !menu->isVisible()) return;
      poll.stop();
      const TargetAnswer found = LocateTarget(item.Request);
      EXPECT_EQ(found.State, kTargetFound) << current_ << ": " << Describe(item);
      chosen = true;
      if (found.State != kTargetFound || !found.Point) {
        menu->close();
        return;
      }
      QTest::mouseClick(menu, Qt::LeftButton, {},
                        menu->mapFromGlobal(QPoint(found.Point->X, found.Point->Y)));
    });
    poll.start();
    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen; }, 5000)) << Describe(item) << " never shown";
    poll.stop();
    QCoreApplication::processEvents();
  }

  // Accepts the next modal dialog (the compressor choice) as shown.
  void AcceptNextDialog() {
    auto* timer = new QTimer(window_.get());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer->deleteLater();
      timer->stop();
      dialog->accept();
    });
    timer->start();
  }

  SceneViewer& FrontViewer(TFObjet& window) {
    TViewForm* view = window.View(ViewKind::kVueFace);
    EXPECT_NE(view, nullptr);
    return view->Viewer();
  }

  // The pixel of the front view where a world point is drawn.
  static QPoint Pixel(TFObjet& window, SceneViewer& viewer, glm::vec3 p) {
    const TGLCamera& camera = window.Session().View().GLCamera_VueFace();
    const auto w = static_cast<float>(viewer.width());
    const auto h = static_cast<float>(viewer.height());
    const glm::vec3 origin = camera.ScreenToWorld(0, 0, 0, w, h);
    const glm::vec3 unit = camera.ScreenToWorld(1, 1, 0, w, h);
    return QPoint(static_cast<int>(std::lround((p.x - origin.x) / (unit.x - origin.x))),
                  static_cast<int>(std::lround((p.y - origin.y) / (unit.y - origin.y))));
  }

  TGLBaseSceneObject* Named(TFObjet& window, const std::string& name) {
    TGLBaseSceneObject& world = Write(window.Session()).World();
    for (int i = 0; i < world.Count(); ++i)
      if (world.Child(i).Name == name) return &world.Child(i);
    return nullptr;
  }

  // Frames of the editor's loop, `count` of them, a tenth of a second apart.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame(now_ + 0.1);
  }

  std::string current_;
};

struct Language {
  const char* file;
  const char* firstWorld;
  const char* firstAnimation;
  const char* video;
};
const Language kLanguages[] = {
    {"English.xml", "First world.sim", "First animation.sim", "A video.sim"},
    {"Fran\xC3\xA7"
     "ais.xml",
     "Premier monde.sim", "Premi\xC3\xA8re animation.sim", "Une vid\xC3\xA9o.sim"},
};

void PrintTo(const Language& language, std::ostream* out) {
  *out << language.file;
}

class EachLanguage : public TutorialWalkthrough, public ::testing::WithParamInterface<Language> {};

TEST_P(EachLanguage, FirstWorld) {
  TFObjet& window = StartIn(GetParam().file);
  const gidane::Tutorial tutorial = Begin(window, GetParam().firstWorld);
  const auto& steps = tutorial.Steps;
  ASSERT_EQ(steps.size(), 8u);
  const fs::path saved = dir_ / "documents" / "monde.bjt";

  // 1: welcome, nothing to do.
  CheckRing(steps[0], 1);
  // 2: the front view's button.
  CheckRing(steps[1], 2);
  ClickRing(steps[1].Targets[0]);
  ASSERT_NE(window.View(ViewKind::kVueFace), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.View(ViewKind::kVueFace)));
  // 3: the add-object button's arrow, then Cube.
  CheckRing(steps[2], 3);
  ChooseInMenu(steps[2].Targets[0], [&] { ClickRing(steps[2].Targets[1]); });
  ASSERT_EQ(Write(window.Session()).World().Count(), 1);
  TGLBaseSceneObject& cube = Write(window.Session()).World().Child(0);
  EXPECT_EQ(Write(window.Session()).Selected().Main(), &cube);
  // 4: drag the selected cube to the right in the front view.
  CheckRing(steps[3], 4);
  SceneViewer& viewer = FrontViewer(window);
  (void)Ring(steps[3].Targets[0]);
  DragIn(viewer, Pixel(window, viewer, {0, 0, 0}), Pixel(window, viewer, {2, 0, 0}));
  EXPECT_NEAR(cube.AbsolutePosition().x, 2.0f, 0.1f);
  // 5: click the cube, a right click in the view, then Object colour and a colour.
  CheckRing(steps[4], 5);
  const QPoint onCube = Pixel(window, viewer, {2, 0, 0});
  ClickIn(viewer, onCube);
  EXPECT_EQ(Write(window.Session()).Selected().Main(), &cube);
  const glm::vec3 before = cube.AbsolutePosition();
  dialogs_.Queue(Rgba8{200, 40, 40, 255});
  ChooseInMenu(steps[4].Targets[0], [&] {
    QTest::mouseClick(&viewer, Qt::RightButton, {}, Pixel(window, viewer, {-1, 1, 0}));
  });
  EXPECT_EQ(cube.AbsolutePosition(), before) << "the right click moved the world";
  EXPECT_TRUE(dialogs_.AllAnswered());
  // 6: undo, then redo with the button next to it.
  CheckRing(steps[5], 6);
  ClickRing(steps[5].Targets[0]);
  auto* redo = window.findChild<QToolButton*>("ToolButton_Refaire");
  ASSERT_TRUE(redo && redo->isEnabled());
  QTest::mouseClick(redo, Qt::LeftButton);
  // 7: the save button's arrow, then Save as.
  CheckRing(steps[6], 7);
  dialogs_.Queue(saved);
  ChooseInMenu(steps[6].Targets[0], [&] { ClickRing(steps[6].Targets[1]); });
  // 8: the open button is there for later.
  CheckRing(steps[7], 8);
  (void)Ring(steps[7].Targets[0]);

  // The result: the world saved, with its cube moved and coloured.
  ASSERT_TRUE(fs::exists(saved)) << Told();
  const std::string text = ReadFile(saved);
  EXPECT_NE(text.find("TGLCube"), std::string::npos);
  EXPECT_NE(text.find("Position.Coordinates"), std::string::npos);
  EXPECT_NE(text.find("Diffuse.Color"), std::string::npos);
  EXPECT_TRUE(dialogs_.AllAnswered());
}

TEST_P(EachLanguage, FirstAnimation) {
  TFObjet& window = StartIn(GetParam().file);
  const gidane::Tutorial tutorial = Begin(window, GetParam().firstAnimation);
  const auto& steps = tutorial.Steps;
  ASSERT_EQ(steps.size(), 9u);
  const fs::path data = program_ / "Didacticiel" / "Animation";
  const fs::path saved = dir_ / "documents" / "balle.anm";

  // 1: open Balle.bjt from the tutorial's folder, where the dialog starts.
  CheckRing(steps[0], 1);
  dialogs_.Queue(data / "Balle.bjt");
  ClickRing(steps[0].Targets[0]);
  ASSERT_FALSE(dialogs_.FileRequests().empty());
  EXPECT_EQ(fs::canonical(dialogs_.FileRequests().back().initialFolder), fs::canonical(data));
  TGLBaseSceneObject* ball = Named(window, "Balle");
  ASSERT_NE(ball, nullptr);
  // 2: the front view.
  CheckRing(steps[1], 2);
  ClickRing(steps[1].Targets[0]);
  ASSERT_NE(window.View(ViewKind::kVueFace), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.View(ViewKind::kVueFace)));
  // 3: the animation window.
  CheckRing(steps[2], 3);
  ClickRing(steps[2].Targets[0]);
  TForm_Anim* form = window.Controller().FormAnim();
  ASSERT_TRUE(form && form->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  // 4: the first frame.
  CheckRing(steps[3], 4);
  ClickRing(steps[3].Targets[0]);
  ASSERT_EQ(window.Session().Animations().Count(), 1);
  // 5: select the ball and drag it to the right end of the floor.
  CheckRing(steps[4], 5);
  SceneViewer& viewer = FrontViewer(window);
  const glm::vec3 start = ball->AbsolutePosition();
  const glm::vec3 end{2.5f, start.y, start.z};
  ClickIn(viewer, Pixel(window, viewer, start));
  DragIn(viewer, Pixel(window, viewer, start), Pixel(window, viewer, end));
  EXPECT_NEAR(ball->AbsolutePosition().x, 2.5f, 0.1f);
  // 6: the second frame, with the add-frame button.
  CheckRing(steps[5], 6);
  ClickRing(steps[5].Targets[0]);
  ASSERT_EQ(window.Session().Animations().Animations[0].Frames.size(), 2u);
  auto* tree = form->findChild<QTreeView*>("TreeView1");
  ASSERT_NE(tree, nullptr);
  const QModelIndex animation = tree->model()->index(0, 0);
  auto textOf = [&](const QModelIndex& index) {
    const QRect rect = tree->visualRect(index);
    return rect.topLeft() + QPoint(24, rect.height() / 2);
  };
  // 7: play: the ball rolls between the two places; then stop.
  CheckRing(steps[6], 7);
  ClickRing(steps[6].Targets[0]);
  float least = ball->AbsolutePosition().x, most = least;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    least = std::min(least, ball->AbsolutePosition().x);
    most = std::max(most, ball->AbsolutePosition().x);
  }
  EXPECT_GT(most - least, 3.0f) << "the ball does not roll";
  QTest::mouseClick(form->findChild<QToolButton*>("ToolButton_Stop"), Qt::LeftButton);
  // 8: the sound, on the first frame, from its pop-up menu.
  CheckRing(steps[7], 8);
  tree->expandAll();
  const QModelIndex frame0 = tree->model()->index(0, 0, animation);
  dialogs_.Queue(data / "ding.wav");
  // As the text says: a click selects the frame, then its own menu comes with the right button
  // (the menu of a node that is not selected offers only a new animation).
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, textOf(frame0));
  ChooseInMenu(steps[7].Targets[0], [&] { RightClickRow(*tree, textOf(frame0)); });
  EXPECT_FALSE(window.Session().Animations().Animations[0].FichierSon.empty());
  // 9: play again, then Save as from the save button's arrow.
  CheckRing(steps[8], 9);
  QTest::mouseClick(form->findChild<QToolButton*>("ToolButton_Lecture"), Qt::LeftButton);
  Frames(3);
  dialogs_.Queue(saved);
  ChooseInMenu(steps[8].Targets[0], [&] {
    QWidget* save = window.findChild<QWidget*>("ToolButton_Enregistrer");
    QTest::mouseClick(save, Qt::LeftButton, {},
                      QPoint(save->width() * 88 / 100, save->height() / 2));
  });

  // The result: an animation file with two frames and the sound.
  ASSERT_TRUE(fs::exists(saved)) << Told();
  const std::string text = ReadFile(saved);
  EXPECT_NE(text.find("<FramesCount>2</FramesCount>"), std::string::npos);
  EXPECT_NE(text.find("<NumFrameSon>0</NumFrameSon>"), std::string::npos);
  EXPECT_EQ(text.find("<FichierSon></FichierSon>"), std::string::npos);
  EXPECT_NE(text.find("<FichierSon>"), std::string::npos);
  EXPECT_TRUE(dialogs_.AllAnswered());
}

// The pictures of an AVI file: the payloads of its video chunks ("00dc").
std::vector<std::string> AviPictures(const std::string& bytes) {
  std::vector<std::string> pictures;
  for (std::size_t at = bytes.find("00dc"); at != std::string::npos && at + 8 <= bytes.size();
       at = bytes.find("00dc", at + 4)) {
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
      size |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 4 + i])) << (8 * i);
    if (size == 0 || at + 8 + size > bytes.size()) continue;
    pictures.push_back(bytes.substr(at + 8, size));
  }
  return pictures;
}

TEST_P(EachLanguage, AVideo) {
  TFObjet& window = StartIn(GetParam().file);
  const gidane::Tutorial tutorial = Begin(window, GetParam().video);
  const auto& steps = tutorial.Steps;
  ASSERT_EQ(steps.size(), 6u);
  const fs::path files = program_ / "Fichiers";
  const fs::path video = dir_ / "documents" / "systeme.avi";

  // 1: open the solar system from the files folder, where the dialog starts.
  CheckRing(steps[0], 1);
  dialogs_.Queue(files / "SystemeSolaire.anm");
  ClickRing(steps[0].Targets[0]);
  ASSERT_FALSE(dialogs_.FileRequests().empty());
  EXPECT_EQ(fs::canonical(dialogs_.FileRequests().back().initialFolder), fs::canonical(files));
  ASSERT_GT(window.Session().Animations().Count(), 0);
  // 2: the perspective view.
  CheckRing(steps[1], 2);
  ClickRing(steps[1].Targets[0]);
  ASSERT_NE(window.View(ViewKind::kPerspective), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.View(ViewKind::kPerspective)));
  // 3: the animation window when it is not open yet, then its play button.
  CheckRing(steps[2], 3);
  if (!LocateTarget(steps[2].Targets[0].Request).Point) {
    ClickRing(steps[2].Targets[1]);
    ASSERT_TRUE(window.Controller().FormAnim() &&
                QTest::qWaitForWindowExposed(window.Controller().FormAnim()));
    CheckRing(steps[2], 3);
  }
  ClickRing(steps[2].Targets[0]);
  Frames(2);
  // 4: the save button's arrow, Record an AVI video, a name, a compressor.
  CheckRing(steps[3], 4);
  dialogs_.Queue(video);
  AcceptNextDialog();
  ChooseInMenu(steps[3].Targets[0], [&] { ClickRing(steps[3].Targets[1]); });
  // 5: the recording runs with the animation; Escape stops it.
  CheckRing(steps[4], 5);
  Frames(12);
  window.Controller().Keys().Press(Qt::Key_Escape);
  Frames(1);
  window.Controller().Keys().Release(Qt::Key_Escape);
  Frames(1);
  // 6: nothing more to do in the editor.
  CheckRing(steps[5], 6);

  // The result: a video of pictures that move.
  ASSERT_TRUE(fs::exists(video)) << Told();
  const std::vector<std::string> pictures = AviPictures(ReadFile(video));
  ASSERT_GE(pictures.size(), 2u);
  EXPECT_NE(pictures.front(), pictures.back()) << "the pictures do not move";
  EXPECT_TRUE(dialogs_.AllAnswered());
}

std::string LanguageName(const ::testing::TestParamInfo<Language>& language) {
  return language.index == 0 ? "English" : "French";
}

INSTANTIATE_TEST_SUITE_P(Shipped, EachLanguage, ::testing::ValuesIn(kLanguages), LanguageName);

}  // namespace
}  // namespace zelmor::test
