#include <QCoreApplication>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "editing/object_commands.h"
#include "editing/session_fixture.h"
#include "editing/session_writes.h"
#include "shell/autosave.h"
#include "shell/outside_events.h"
#include "shell_fixture.h"

namespace zelmor {
namespace {

class Recovery : public test::ShellTest {
 protected:
  // The application is made after the fork: a child of a process with window-system threads
  // would inherit them half-made.
  void SetUp() override { PrepareFolders(); }

  // An editor in a child process edits a world, makes its recovery copy and is then killed
  // without a chance to close; returns the world's bytes as it was. With `terminate`, the copy is
  // left to the session's end (SIGTERM) instead of the autosave.
  std::string EditThenKill(bool terminate = false) {
    int pipe_fds[2];
    EXPECT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_fds[0]);
      test::EditorApp();
      WriteUserOptions("0", test::kNoViews);
      TFObjet& window = Start();
      NouvelObjet(window.Session(), "mo_Teapot");
      NouvelObjet(window.Session(), "mo_Tore").Position.SetPoint(1, 2, 3);
      const std::string bytes = test::WorldBytes(window.Session());
      if (terminate) {
        window.Terminate();
      } else {
        window.Controller().Recovery().SaveNow();
        window.Controller().Recovery().Flush();
      }
      [[maybe_unused]] auto written = ::write(pipe_fds[1], bytes.data(), bytes.size());
      ::close(pipe_fds[1]);
      ::pause();  // killed here
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
    ::close(pipe_fds[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return bytes;
  }
  std::size_t CopiesLeft() {
    std::size_t copies = 0;
    const auto root = dir_.path() / "state";
    if (!std::filesystem::exists(root)) return 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.path().extension() == ".anm" || entry.path().extension() == ".bjt") ++copies;
    return copies;
  }
};

TEST_F(Recovery, AKilledEditorsWorldIsOfferedBackAsModified) {
  const std::string edited = EditThenKill();
  ASSERT_FALSE(edited.empty());
  test::EditorApp();
  WriteUserOptions("0", test::kNoViews);
  dialogs_.Queue(true);  // "Recover the unsaved world of ...?"
  TFObjet& window = Start();
  ASSERT_EQ(dialogs_.Asked().size(), 1u) << dialogs_.Asked().back().text;
  EXPECT_NE(dialogs_.Asked()[0].text.find("Recover"), std::string::npos);
  EXPECT_EQ(test::WorldBytes(window.Session()), edited);
  EXPECT_TRUE(window.Session().IsModified());
  EXPECT_TRUE(window.Session().CurrentFile.empty());
  // Closed normally after the user's answer: nothing is left for the next start.
  dialogs_.Queue(false);  // do not save
  window.close();
  EXPECT_EQ(CopiesLeft(), 0u);
}

TEST_F(Recovery, ADeclinedCopyIsDeleted) {
  EditThenKill();
  ASSERT_EQ(CopiesLeft(), 1u);
  test::EditorApp();
  WriteUserOptions("0", test::kNoViews);
  dialogs_.Queue(false);
  TFObjet& window = Start();
  EXPECT_EQ(Write(window.Session()).World().Count(), 0);
  EXPECT_EQ(CopiesLeft(), 0u);
  EXPECT_TRUE(dialogs_.AllAnswered());
}

TEST_F(Recovery, TheSessionsEndKeepsUnsavedWorkForTheNextStart) {
  const std::string edited = EditThenKill(true);
  ASSERT_FALSE(edited.empty());
  ASSERT_EQ(CopiesLeft(), 1u);
  test::EditorApp();
  WriteUserOptions("0", test::kNoViews);
  dialogs_.Queue(true);
  TFObjet& window = Start();
  EXPECT_EQ(test::WorldBytes(window.Session()), edited);
  EXPECT_TRUE(window.Session().IsModified());
}

TEST_F(Recovery, ACommandLineFileAsksBeforeItReplacesARecoveredWorld) {
  const std::string edited = EditThenKill();
  test::EditorApp();
  WriteUserOptions("0", test::kNoViews);
  const std::filesystem::path other = dir_ / "other.bjt";
  {
    EditorSession scratch;
    test::ScriptedDialogs none;
    ASSERT_TRUE(WriteWorld(scratch, none, other));
  }
  dialogs_.Queue(true);                             // recover
  dialogs_.Queue(test::ScriptedDialogs::Cancel{});  // save changes first? Cancel
  window_ = std::make_unique<TFObjet>([&] {
    ShellEnvironment environment = Environment(1280);
    environment.CommandLineFile = other.string();
    return environment;
  }());
  window_->show();
  window_->Controller().Outside().RunWhenIdle();
  EXPECT_TRUE(dialogs_.AllAnswered());
  ASSERT_EQ(dialogs_.Asked().size(), 2u);
  EXPECT_NE(dialogs_.Asked()[1].text.find("Save"), std::string::npos) << dialogs_.Asked()[1].text;
  EXPECT_EQ(test::WorldBytes(window_->Session()), edited);
  EXPECT_EQ(CopiesLeft(), 1u);
}

}  // namespace
}  // namespace zelmor
