// A world opened in the editor: in the views' first picture when named on the command line, the
// perspective view drawn before the others, the object chooser of a large world filled after it.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/text.h"
#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "editing/session_writes.h"
#include "render/renderer.h"
#include "scene/primitives.h"
#include "shell/main_controller.h"
#include "shell/view_windows.h"
#include "shell_fixture.h"
#include "views/scene_viewer.h"
#include "views/shared_renderer.h"
#include "views/view_form.h"

namespace zelmor {
namespace {

// Writes worlds of cubes to files, runs the event loop until a condition holds, and counts, for
// each view, the pictures drawn while the world has objects.
class WorldFirstPicture : public test::ShellTest {
 protected:
  // A world of cubes named by `name(i)`.
  template <class Name>
  std::filesystem::path WriteCubes(const std::string& file, int count, Name name) {
    // A session of its own, so the file is written without touching the editor's session.
    EditorSession scratch;
    for (int i = 0; i < count; ++i) {
      auto& cube = Write(scratch).World().AddNewChild<TGLCube>();
      cube.Name = name(i);
      // Cubes are laid on a grid 100 wide in x, with rows in z: cube 250 goes to (50, 0, 2).
      cube.Position.SetPoint(static_cast<float>(i % 100), 0, static_cast<float>(i / 100));
    }
    test::ScriptedDialogs none;
    const std::filesystem::path path = dir_ / file;
    // A failed write fails the test, but the path is still returned.
    EXPECT_TRUE(WriteWorld(scratch, none, path));
    return path;
  }

  // Runs the event loop until `done`, for at most 20 seconds.
  template <class Done>
  static bool Wait(Done done) {
    // The condition is checked before the clock, so one that already holds returns true at once.
    // Each turn runs events for at most 5 ms.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > 20000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }

  SceneViewer& Viewer(ViewKind kind) {
    TViewForm* view = window_->Controller().View(kind);
    // The view must exist for the kind asked.
    EXPECT_NE(view, nullptr);
    return view->Viewer();
  }

  // Counts each view's pictures drawn of a world with objects, and what the other views had
  // drawn of it when the perspective view drew its first.
  void CountWorldPictures() {
    // Only these three kinds are hooked. The connections stay for the rest of the test, so this is
    // called once per test.
    for (ViewKind kind : {ViewKind::kPerspective, ViewKind::kVueFace, ViewKind::kVueGauche}) {
      SceneViewer& viewer = Viewer(kind);
      // frameSwapped follows each finished picture. The viewer is the context object, so the
      // lambda ends with it.
      QObject::connect(&viewer, &QOpenGLWidget::frameSwapped, &viewer, [this, &viewer] {
        // Pictures of an empty world, and swaps before the viewer's first frame, are not counted.
        if (window_->Session().Scene().World().Count() == 0 || viewer.FramesDrawn() == 0) return;
        const auto k = static_cast<std::size_t>(viewer.Kind());
        // A picture counts only if FramesDrawn rose since the last swap: from 4 to 5 counts, and a
        // further swap still at 5 does not.
        if (viewer.FramesDrawn() > framesBefore_[k]) ++worldPictures_[k];
        framesBefore_[k] = viewer.FramesDrawn();
        // At the perspective's first picture of the world, the other two views' counts are summed.
        // The sum is 0 only if the perspective drew first, and it stays -1 if that picture never
        // comes.
        if (viewer.IsPerspective() && worldPictures_[k] == 1)
          othersAtFirst_ = worldPictures_[static_cast<std::size_t>(ViewKind::kVueFace)] +
                           worldPictures_[static_cast<std::size_t>(ViewKind::kVueGauche)];
      });
    }
  }
  int WorldPictures(ViewKind kind) const { return worldPictures_[static_cast<std::size_t>(kind)]; }

  // Indexed by the ViewKind's value; five slots.
  std::array<int, 5> worldPictures_{};
  std::array<int, 5> framesBefore_{};
  // -1 until the perspective view's first world picture.
  int othersAtFirst_ = -1;
};

TEST_F(WorldFirstPicture, TheCommandLineWorldIsOpenBeforeTheViewsFirstDraw) {
  WriteUserOptions("0", "");  // perspective, front and left views open
  const auto file = WriteCubes("three.bjt", 3, [](int i) { return "C" + std::to_string(i); });
  // The world file goes in through the environment's command-line file.
  window_ = std::make_unique<TFObjet>([&] {
    ShellEnvironment environment = Environment(1280);
    environment.CommandLineFile = file.string();
    return environment;
  }());
  window_->show();
  // Open as soon as the window shows, before the editor waits for anything.
  EXPECT_EQ(window_->Session().Scene().World().Count(), 3);
  EXPECT_EQ(window_->Session().CurrentFile, file);
  EXPECT_FALSE(window_->Session().IsModified());
  // Hooked after show but before any events run, so no picture of the world is missed.
  CountWorldPictures();
  ASSERT_TRUE(Wait([&] {
    return WorldPictures(ViewKind::kPerspective) > 0 && WorldPictures(ViewKind::kVueFace) > 0 &&
           WorldPictures(ViewKind::kVueGauche) > 0;
  }));
  EXPECT_EQ(othersAtFirst_, 0) << "an orthographic view drew the world before the perspective";
  EXPECT_TRUE(dialogs_.AllAnswered());
}

TEST_F(WorldFirstPicture, AnOpenedWorldShowsInThePerspectiveViewFirstThenInTheOthers) {
  WriteUserOptions("0", "");
  const auto file = WriteCubes("ten.bjt", 10, [](int i) { return "C" + std::to_string(i); });
  Start();
  // The first pictures of the starting world are awaited before hooking.
  ASSERT_TRUE(Wait([&] {
    return Viewer(ViewKind::kPerspective).FramesDrawn() > 0 &&
           Viewer(ViewKind::kVueFace).FramesDrawn() > 0 &&
           Viewer(ViewKind::kVueGauche).FramesDrawn() > 0;
  }));
  CountWorldPictures();
  // Several opens in a row: each time the perspective view is first.
  for (int open = 0; open < 3; ++open) {
    // Counts are reset for each open. framesBefore_ is kept, since FramesDrawn only rises.
    worldPictures_.fill(0);
    othersAtFirst_ = -1;
    ASSERT_TRUE(window_->Controller().OuvreMonde(file, false));
    ASSERT_TRUE(Wait([&] {
      return WorldPictures(ViewKind::kPerspective) > 0 && WorldPictures(ViewKind::kVueFace) > 0 &&
             WorldPictures(ViewKind::kVueGauche) > 0;
    })) << "open "
        << open;
    EXPECT_EQ(othersAtFirst_, 0) << "open " << open;
    // Drawn once each: no second picture of the same world right after.
    QCoreApplication::processEvents();
    EXPECT_EQ(WorldPictures(ViewKind::kPerspective), 1) << "open " << open;
  }
}

TEST_F(WorldFirstPicture, WithoutAPerspectiveViewTheOthersDrawAtOnce) {
  // These options leave out the perspective view, as the assertion below checks.
  WriteUserOptions("0",
                   "<Windows>\n<optWindow_Perspective>144|6|220|220|n</optWindow_Perspective>\n"
                   "</Windows>\n");
  const auto file = WriteCubes("two.bjt", 2, [](int i) { return "C" + std::to_string(i); });
  Start();
  ASSERT_EQ(window_->Controller().View(ViewKind::kPerspective), nullptr);
  ASSERT_TRUE(Wait([&] { return Viewer(ViewKind::kVueFace).FramesDrawn() > 0; }));
  // The front view must draw the opened world with no perspective picture to wait for.
  const int before = Viewer(ViewKind::kVueFace).FramesDrawn();
  ASSERT_TRUE(window_->Controller().OuvreMonde(file, false));
  EXPECT_TRUE(Wait([&] { return Viewer(ViewKind::kVueFace).FramesDrawn() > before; }));
}

TEST_F(WorldFirstPicture, ALargeWorldsChooserFillsAfterThePerspectivePictureInNameOrder) {
  WriteUserOptions("0", "");
  // Names that differ in case only, and names out of order: the chooser sorts them without
  // regard to case, equal names in the world's order.
  const std::vector<std::string> stems = {"b", "A", "a", "B", "_x", "Z", "c10", "C9", "z"};
  const int count = 6000;
  const auto name = [&](int i) {
    // The stem is picked by i mod 9, the number by (i * 7919) mod 50. For example, i = 1 gives
    // "A19" and i = 10 gives "A40", so many names repeat.
    return stems[static_cast<std::size_t>(i) % stems.size()] + std::to_string((i * 7919) % 50);
  };
  const auto file = WriteCubes("many.bjt", count, name);
  Start();
  // The baseline is taken after the starting world's first picture, so only a picture after the
  // open is looked at.
  ASSERT_TRUE(Wait([&] { return Viewer(ViewKind::kPerspective).FramesDrawn() > 0; }));
  auto* chooser = window_->findChild<QComboBox*>("ComboBox1");
  const int drawn = Viewer(ViewKind::kPerspective).FramesDrawn();
  int listedAtPicture = -1;
  QObject::connect(&Viewer(ViewKind::kPerspective), &QOpenGLWidget::frameSwapped, chooser, [&] {
    // Records how full the chooser was at that picture; 0 means it was filled afterwards.
    if (listedAtPicture < 0 && Viewer(ViewKind::kPerspective).FramesDrawn() > drawn)
      listedAtPicture = chooser->count();
  });
  ASSERT_TRUE(window_->Controller().OuvreMonde(file, false));
  ASSERT_TRUE(Wait([&] { return chooser->count() == count; }));
  EXPECT_EQ(listedAtPicture, 0);

  // World order made stable-sorted by LessNoCase, so names equal but for case keep their order in
  // the world.
  std::vector<const TGLBaseSceneObject*> expected;
  for (const auto& child : window_->Session().Scene().World().Children())
    expected.push_back(child.get());
  std::stable_sort(expected.begin(), expected.end(),
                   [](const TGLBaseSceneObject* a, const TGLBaseSceneObject* b) {
                     return LessNoCase(a->Name, b->Name);
                   });
  // ASSERT stops at the first wrong row, naming it.
  for (int row = 0; row < count; ++row)
    ASSERT_EQ(chooser->itemText(row).toStdString(), expected[static_cast<std::size_t>(row)]->Name)
        << "row " << row;
}

TEST_F(WorldFirstPicture, ALargeWorldIsMergedAfterItsFirstPictureWithoutDrawingItAgain) {
  WriteUserOptions("0", "");
  const auto file = WriteCubes("merged.bjt", 3000, [](int i) { return "C" + std::to_string(i); });
  Start();
  SceneViewer& perspective = Viewer(ViewKind::kPerspective);
  ASSERT_TRUE(Wait([&] { return perspective.FramesDrawn() > 0; }));
  // The renderer is fetched with the perspective viewer's context current.
  perspective.makeCurrent();
  Renderer* renderer = window_->Controller().Views().Renderers().Get();
  perspective.doneCurrent();
  ASSERT_NE(renderer, nullptr);
  CountWorldPictures();
  // Baseline for merged rebuilds.
  const auto rebuilds = renderer->Stats().mergedRebuilds;
  ASSERT_TRUE(window_->Controller().OuvreMonde(file, false));
  ASSERT_TRUE(Wait([&] { return WorldPictures(ViewKind::kPerspective) > 0; }));
  // The merge follows in the event loop, and no view draws again for it.
  ASSERT_TRUE(Wait([&] { return !renderer->MergesWaiting(); }));
  EXPECT_GT(renderer->Stats().mergedRebuilds, rebuilds);
  QCoreApplication::processEvents();
  EXPECT_EQ(WorldPictures(ViewKind::kPerspective), 1);
  // The next picture draws the merged mesh.
  const auto merged = renderer->Stats().mergedRebuilds;
  const int drawn = perspective.FramesDrawn();
  // A forced picture must reuse the merge, with no new rebuild, and draw all 3000 cubes in one
  // call.
  perspective.update();
  ASSERT_TRUE(Wait([&] { return perspective.FramesDrawn() > drawn; }));
  EXPECT_EQ(renderer->Stats().mergedRebuilds, merged);
  EXPECT_EQ(renderer->Stats().drawCalls, 1u);
}

TEST_F(WorldFirstPicture, TheViewsDrawEveryKindOfObjectWithoutBuildingAShaderVariant) {
  WriteUserOptions("0", "");
  Start();
  SceneViewer& perspective = Viewer(ViewKind::kPerspective);
  ASSERT_TRUE(Wait([&] { return perspective.FramesDrawn() > 0; }));
  // Pending events run before the baseline is taken.
  QCoreApplication::processEvents();
  perspective.makeCurrent();
  Renderer* renderer = window_->Controller().Views().Renderers().Get();
  perspective.doneCurrent();
  ASSERT_NE(renderer, nullptr);
  const auto variants = renderer->Stats().variantsBuilt;
  {
    // One of each kind of look: plain, see-through, glowing-added, many alike (merged).
    auto writes = Write(window_->Session());
    auto& glass = writes.World().AddNewChild<TGLCube>();
    glass.Material.BlendingMode = TBlendingMode::bmTransparency;
    glass.Material.FrontProperties.Diffuse = {1, 1, 1, 0.5f};
    auto& glow = writes.World().AddNewChild<TGLSphere>();
    glow.Material.BlendingMode = TBlendingMode::bmAdditive;
    // Forty alike cubes along x.
    for (int i = 0; i < 40; ++i)
      writes.World().AddNewChild<TGLCube>().Position.SetPoint(static_cast<float>(i), 0, 0);
  }
  // Once the views are told, the next picture must not have built any shader variant.
  window_->Session().WorldReplaced();
  const int drawn = perspective.FramesDrawn();
  ASSERT_TRUE(Wait([&] { return perspective.FramesDrawn() > drawn; }));
  EXPECT_EQ(renderer->Stats().variantsBuilt, variants);
}

}  // namespace
}  // namespace zelmor
