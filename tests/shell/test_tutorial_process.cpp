// The real editor and the real tutorial player, each its own process: a ".sim" named on the
// command line or handed over by a second start is played, and the player ends with the editor.

#include <poll.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "editor_process_fixture.h"
#include "qt_app.h"
#include "support/run_zelmor.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;

// Fixture that points the editor at a wrapper script for the tutorial player, so that each player
// run appends tab-separated event lines to a trace file the test can count.
class TutorialProcess : public test::EditorProcessTest {
 protected:
  void SetUp() override {
    EditorProcessTest::SetUp();
    fs::create_directories(dir_ / "tutos");
    const fs::path gidane = test::ZelmorExecutable().parent_path() / "gidane";
    // Paths are single-quoted so spaces survive, and "$@" passes the editor's arguments to the
    // player unchanged.
    test::WriteFile(dir_ / "player.sh", "#!/bin/sh\nexec '" + gidane.string() + "' --trace '" +
                                            Trace().string() + "' \"$@\"\n");
    // owner_all replaces the written file's permissions with owner read, write and execute, so the
    // script can be run.
    fs::permissions(dir_ / "player.sh", fs::perms::owner_all);
    extraPaths_["ZELMOR_TUTORIAL_PLAYER"] = dir_ / "player.sh";
    for (const char* name : {"un.sim", "deux.sim"})
      test::WriteFile(dir_ / "tutos" / name,
                      "<Tutorial title=\"t\"><Step><Text>a</Text>"
                      "<Target kind=\"control\" form=\"FObjet\" control=\"ToolButton_Objet\"/>"
                      "</Step></Tutorial>\n");
  }

  fs::path Trace() const { return dir_ / "trace.txt"; }

  // Takes the text before the first tab of each trace line, or the whole line if it has no tab. A
  // missing trace file counts as 0 instead of throwing.
  int Count(const std::string& first) const {
    std::error_code error;
    if (!fs::exists(Trace(), error)) return 0;
    std::istringstream text(test::ReadFile(Trace()));
    int count = 0;
    for (std::string line; std::getline(text, line);)
      if (line.substr(0, line.find('\t')) == first) ++count;
    return count;
  }

  // Keeps the Qt event loop running while it polls the trace, and returns false if fewer than
  // count lines appear within ms.
  bool WaitFor(const std::string& first, int count, int ms = 30000) {
    return QTest::qWaitFor([&] { return Count(first) >= count; }, ms);
  }
};

TEST_F(TutorialProcess, CommandLineAndHandOverPlayTutorialsAndThePlayerEndsWithTheEditor) {
  QProcess editor;
  StartEditor(editor, {QString::fromStdString((dir_ / "tutos" / "un.sim").string())});
  ASSERT_TRUE(WaitFor("pointer", 1)) << test::ReadFile(Trace());
  // The pointer was placed from the editor's own answer.
  EXPECT_EQ(Count("answer"), 1);

  QProcess second;
  second.setProcessEnvironment(Environment());
  second.setWorkingDirectory(QString::fromStdString((dir_ / "tutos").string()));
  // "deux.sim" is relative, so it only resolves against the working directory set above.
  second.start(QString::fromStdString(test::ZelmorExecutable().string()), {"deux.sim"});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(WaitFor("play", 2)) << test::ReadFile(Trace());
  // Two "play" lines but a single "start" line show that the running player took over the second
  // tutorial.
  EXPECT_EQ(Count("start"), 1);

  // terminate sends SIGTERM. The editor must still exit with code 0, and the player must then log
  // "exit".
  editor.terminate();
  ASSERT_TRUE(editor.waitForFinished(20000));
  EXPECT_EQ(editor.exitCode(), 0) << editor.readAllStandardError().toStdString();
  EXPECT_TRUE(WaitFor("exit", 1, 10000)) << test::ReadFile(Trace());
}

}  // namespace
}  // namespace zelmor
