// The editor under a real window manager, on a display of its own: frames, title bars and
// maximised windows only exist there.
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "forms/form_anim.h"
#include "shell_fixture.h"
#include "views/view_form.h"

extern char** environ;

namespace zelmor {
namespace {

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = rest.find(':', start);
    const std::string folder = rest.substr(start, end - start);
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// An X server and an openbox of this process's own, ended with the process.
class OwnDisplay {
 public:
  static bool Ready() {
    static OwnDisplay display;
    return display.ready_;
  }
  ~OwnDisplay() {
    for (pid_t pid : {wm_, server_})
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
  }

 private:
  OwnDisplay() {
    if (!OnPath("Xvfb") || !OnPath("openbox")) return;
    int number = 200 + static_cast<int>(::getpid() % 500);
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string name = ":" + std::to_string(number);
    server_ = Spawn({"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!std::filesystem::exists(socket)) return;
    ::setenv("DISPLAY", name.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    wm_ = Spawn({"openbox", "--sm-disable"});
    // Time for the window manager to take the screen over.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ready_ = wm_ > 0;
  }
  pid_t server_ = -1;
  pid_t wm_ = -1;
  bool ready_ = false;
};

class UnderWindowManager : public test::ShellTest {
 protected:
  void SetUp() override {
    if (!OwnDisplay::Ready()) GTEST_SKIP() << "Xvfb and openbox are needed";
    ShellTest::SetUp();
  }
  template <class F>
  static bool WaitFor(F done) {
    for (int i = 0; i < 100 && !done(); ++i) QTest::qWait(30);
    return done();
  }
  // Maximises a framed window, closes it, and expects its placement to hold the frame's corner
  // and the size it had before.
  static void ClosesMaximisedKeepingItsNormalPlacement(QWidget& shown, const TPlacement& place) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    ASSERT_TRUE(WaitFor([&] { return shown.geometry().top() > shown.pos().y(); }));
    const QPoint corner = shown.pos();
    const QSize size = shown.size();
    shown.showMaximized();
    ASSERT_TRUE(WaitFor([&] { return shown.width() > size.width() + 200; }));
    shown.close();
    EXPECT_LE(std::abs(place.Width - size.width()), 1);
    EXPECT_LE(std::abs(place.Height - size.height()), 1);
    EXPECT_LE(std::abs(place.Left - corner.x()), 1);
    EXPECT_LE(std::abs(place.Top - corner.y()), 1);
  }
};

TEST_F(UnderWindowManager, TheStripsTitleBarIsOnTheScreen) {
  WriteUserOptions("0", "");
  TFObjet& window = Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The frame at the corner, the client area below the title bar.
  // Within the pixel a window manager's border may add.
  EXPECT_TRUE(WaitFor([&] {
    const QPoint corner = window.frameGeometry().topLeft();
    return std::abs(corner.x()) <= 1 && std::abs(corner.y()) <= 1;
  })) << window.frameGeometry().x()
      << "," << window.frameGeometry().y();
  EXPECT_GT(window.geometry().top(), 0);
}

// The title the window manager shows is the window's own text, with nothing added to it.
TEST_F(UnderWindowManager, TitlesAreTheEditorsOwnTexts) {
  if (!OnPath("xprop")) GTEST_SKIP() << "xprop is needed";
  WriteUserOptions("0", "");
  TFObjet& window = Start();
  TViewForm* view = window.View(ViewKind::kVueFace);
  ASSERT_NE(view, nullptr);
  for (QWidget* shown : {static_cast<QWidget*>(&window), static_cast<QWidget*>(view)}) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(shown->winId()), "_NET_WM_NAME"});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    EXPECT_EQ(xprop.readAllStandardOutput().trimmed().toStdString(),
              "_NET_WM_NAME(UTF8_STRING) = \"" + shown->windowTitle().toStdString() + "\"");
  }
}

TEST_F(UnderWindowManager, AMaximisedViewKeepsItsNormalPlacement) {
  WriteUserOptions("0", "");
  TFObjet& window = Start();
  TViewForm* view = window.View(ViewKind::kVueFace);
  ASSERT_NE(view, nullptr);
  ClosesMaximisedKeepingItsNormalPlacement(*view,
                                           window.Controller().Placement(ViewKind::kVueFace));
}

// The animation window keeps its normal placement the same way; restoring it on close must not
// make it take the maximised geometry before the window manager has answered.
TEST_F(UnderWindowManager, AMaximisedAnimationWindowKeepsItsNormalPlacement) {
  WriteUserOptions("0", test::kNoViews);
  TFObjet& window = Start();
  auto* button = window.findChild<QToolButton*>(QStringLiteral("ToolButton_Anim"));
  ASSERT_NE(button, nullptr);
  button->click();
  TForm_Anim* anim = window.Controller().FormAnim();
  ASSERT_NE(anim, nullptr);
  ClosesMaximisedKeepingItsNormalPlacement(*anim, window.Controller().PlaceAnim());
}

}  // namespace
}  // namespace zelmor
