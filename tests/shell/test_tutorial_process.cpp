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

#include "qt_app.h"
#include "support/run_zelmor.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;

class TutorialProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    for (const char* folder : {"config/zelmor", "data", "runtime", "tmp", "tutos"})
      fs::create_directories(dir_ / folder);
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    test::WriteFile(dir_ / "config" / "zelmor" / "ConfigZelmor.xml",
                    "<?xml version=\"1.0\"?>\n<Config>\n<optLangage>English.xml</optLangage>\n"
                    "<optAssociationFichiers>0</optAssociationFichiers>\n</Config>\n");
    const fs::path gidane = test::ZelmorExecutable().parent_path() / "gidane";
    test::WriteFile(dir_ / "player.sh", "#!/bin/sh\nexec '" + gidane.string() + "' --trace '" +
                                            Trace().string() + "' \"$@\"\n");
    fs::permissions(dir_ / "player.sh", fs::perms::owner_all);
    for (const char* name : {"un.sim", "deux.sim"})
      test::WriteFile(dir_ / "tutos" / name,
                      "<Tutorial title=\"t\"><Step><Text>a</Text>"
                      "<Target kind=\"control\" form=\"FObjet\" control=\"ToolButton_Objet\"/>"
                      "</Step></Tutorial>\n");
  }

  fs::path Trace() const { return dir_ / "trace.txt"; }

  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    auto set = [&](const char* name, const fs::path& path) {
      environment.insert(name, QString::fromStdString(path.string()));
    };
    set("XDG_CONFIG_HOME", dir_ / "config");
    set("XDG_DATA_HOME", dir_ / "data");
    set("XDG_RUNTIME_DIR", dir_ / "runtime");
    set("TMPDIR", dir_ / "tmp");
    set("ZELMOR_TUTORIAL_PLAYER", dir_ / "player.sh");
    // The software OpenGL driver's generated code keeps allocations that no suppression can name;
    // leaks of the editor's own code are checked by the in-process window tests.
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS",
                       (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
    return environment;
  }

  // Starts the editor and waits until its perspective view has drawn a frame.
  void StartEditor(QProcess& editor, const QStringList& arguments) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    QProcessEnvironment environment = Environment();
    environment.insert("ZELMOR_FIRST_FRAME_FD", QString::number(ends[1]));
    editor.setProcessEnvironment(environment);
    editor.start(QString::fromStdString(test::ZelmorExecutable().string()), arguments);
    ::close(ends[1]);
    ASSERT_TRUE(editor.waitForStarted(10000));
    pollfd ready{ends[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, 30000);
    ::close(ends[0]);
    ASSERT_EQ(polled, 1) << "no first frame: " << editor.readAllStandardError().toStdString();
  }

  int Count(const std::string& first) const {
    std::error_code error;
    if (!fs::exists(Trace(), error)) return 0;
    std::istringstream text(test::ReadFile(Trace()));
    int count = 0;
    for (std::string line; std::getline(text, line);)
      if (line.substr(0, line.find('\t')) == first) ++count;
    return count;
  }

  bool WaitFor(const std::string& first, int count, int ms = 30000) {
    return QTest::qWaitFor([&] { return Count(first) >= count; }, ms);
  }

  test::TempDir dir_;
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
  second.start(QString::fromStdString(test::ZelmorExecutable().string()), {"deux.sim"});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(WaitFor("play", 2)) << test::ReadFile(Trace());
  EXPECT_EQ(Count("start"), 1);

  editor.terminate();
  ASSERT_TRUE(editor.waitForFinished(20000));
  EXPECT_EQ(editor.exitCode(), 0) << editor.readAllStandardError().toStdString();
  EXPECT_TRUE(WaitFor("exit", 1, 10000)) << test::ReadFile(Trace());
}

}  // namespace
}  // namespace zelmor
