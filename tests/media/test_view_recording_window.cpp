// The editor's recordings take the pictures its perspective view draws: read back right after
// drawing, never drawn a second time for the recording.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputDialog>
#include <QTest>
#include <QTimer>

#include "editing/session_writes.h"
#include "media/video_reader.h"
#include "scene/primitives.h"
#include "shell/shell_fixture.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"

namespace zelmor {
namespace {

// The view's picture as the toolkit itself reads it (drawn again for the grab).
Picture Grabbed(SceneViewer& viewer) {
  const QImage image = viewer.grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
  Picture picture{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y)
    picture.rgba.insert(picture.rgba.end(), image.constScanLine(y),
                        image.constScanLine(y) + static_cast<std::size_t>(image.width()) * 4);
  return picture;
}

// Largest channel difference over the picture; pictures of different sizes differ by 256.
int Difference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return 256;
  int most = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      most = std::max(most, test::Distance(test::At(a, x, y), test::At(b, x, y)));
  return most;
}

using ViewRecordingWindow = test::ShellTest;

// A user who keeps every message box open for a while: the editor's clock runs on meanwhile.
class SlowUser : public test::ScriptedDialogs {
 public:
  std::function<void()> whileOpen;
  void Message(const std::string& text) override {
    ScriptedDialogs::Message(text);
    if (whileOpen) whileOpen();
  }
};

TEST_F(ViewRecordingWindow, TheSequenceHoldsTheViewsOwnPicturesDrawnOnce) {
  WriteUserOptions("0",
                   "<Windows>\n<optWindow_Perspective>144|6|200|150|y</optWindow_Perspective>\n"
                   "</Windows>\n");
  TFObjet& window = Start();
  ASSERT_NE(window.View(ViewKind::kPerspective), nullptr);
  SceneViewer& viewer = window.View(ViewKind::kPerspective)->Viewer();
  // A red cube off the view's centre: a picture upside down or mirrored differs.
  auto& cube = Write(window.Session()).World().AddNewChild<TGLCube>();
  cube.Name = "Cube1";
  cube.Position.SetPoint(1.5f, 1.0f, 0);
  cube.Material.FrontProperties.Diffuse = {0.9f, 0.1f, 0.1f, 1};
  viewer.update();
  QTest::qWait(200);  // the windows' first exposures are drawn
  const Picture before = Grabbed(viewer);
  Picture upsideDown = test::StoredBottomUp(before);
  upsideDown.bottomUp = false;
  ASSERT_GT(Difference(before, upsideDown), 60) << "the picture is symmetric";

  dialogs_.Queue(dir_ / "walk.bmp");
  window.mnEnregistrerBmpsClick();
  Frame(0.1);
  // Passes over an unchanged scene draw nothing: each image is the last picture drawn.
  const int drawn = viewer.FramesDrawn();
  for (int k = 2; k <= 5; ++k) Frame(0.1 * k);
  // A stray pointer of another program on the shared display could draw one.
  const int still = viewer.FramesDrawn();
  EXPECT_LE(still, drawn + 1);
  // A change is drawn once, and that picture is recorded.
  cube.Position.SetPoint(-1.5f, -1.0f, 0);
  viewer.update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.FramesDrawn() > still; }, 3000));
  Frame(0.6);
  const Picture after = Grabbed(viewer);
  window.close();  // the editor closing ends the sequence, every image written

  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(
        Difference(test::ReadPicture(dir_ / ("walk0000" + std::to_string(k) + ".bmp")), before), 0)
        << k;
  EXPECT_EQ(Difference(test::ReadPicture(dir_ / "walk00006.bmp"), after), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "walk00007.bmp"));
}

// The box that says a video has started stays open two seconds; then the cube moves at every
// pass. The video starts with the first pass after the box: across the passes its pictures
// differ, none of the box's time is frozen into it, and it lasts as long as the passes.
TEST_F(ViewRecordingWindow, AVideoLeavesOutTheTimeItsStartBoxIsOpen) {
  WriteUserOptions("0",
                   "<Windows>\n<optWindow_Perspective>144|6|200|150|y</optWindow_Perspective>\n"
                   "</Windows>\n");
  SlowUser user;
  user.whileOpen = [this] { now_ += 2.0; };
  ShellEnvironment environment = Environment(1280);
  environment.UserDialogs = &user;
  window_ = std::make_unique<TFObjet>(environment);
  window_->show();
  TFObjet& window = *window_;
  ASSERT_NE(window.View(ViewKind::kPerspective), nullptr);
  SceneViewer& viewer = window.View(ViewKind::kPerspective)->Viewer();
  auto& cube = Write(window.Session()).World().AddNewChild<TGLCube>();
  cube.Name = "Cube1";
  cube.Material.FrontProperties.Diffuse = {0.9f, 0.1f, 0.1f, 1};
  const auto place = [&](int k) {
    cube.Position.SetPoint(-1.2f + 0.3f * static_cast<float>(k), 0, 0);
    const int drawn = viewer.FramesDrawn();
    viewer.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.FramesDrawn() > drawn; }, 3000));
  };
  place(0);
  Frame(1.0);

  // The compressor choice is a window of the toolkit: its first encoder is taken.
  QTimer chooser;
  QObject::connect(&chooser, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
      dialog->accept();
  });
  chooser.start(20);
  user.Queue(dir_ / "film.avi");
  window.mnEnregistrerAviClick();
  chooser.stop();
  ASSERT_EQ(user.Messages().size(), 1u) << "no start box";
  ASSERT_DOUBLE_EQ(now_, 3.0);

  // Passes three frames apart, the cube moved before each.
  constexpr int kPasses = 8;
  const double start = now_;
  for (int k = 0; k < kPasses; ++k) {
    if (k > 0) place(k);
    Frame(start + 0.12 * k);
  }
  now_ = start + 0.12 * kPasses;
  window.close();  // the editor closing ends the video

  const test::DecodedVideo video = test::ReadVideo(dir_ / "film.avi", true);
  EXPECT_NEAR(video.duration, 0.12 * kPasses, 0.05);
  ASSERT_GE(video.pictures.size(), static_cast<std::size_t>(3 * kPasses - 1));
  // The middle frame of each pass's three shows that pass's cube (the first pass after the box
  // may bring no picture of its own: the next one then shows from the start).
  for (int k = 2; k < kPasses; ++k)
    EXPECT_GT(Difference(video.pictures[static_cast<std::size_t>(3 * k + 1)],
                         video.pictures[static_cast<std::size_t>(3 * k - 2)]),
              60)
        << "pass " << k << " shows the picture of the pass before";
}

}  // namespace
}  // namespace zelmor
