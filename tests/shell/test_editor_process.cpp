// The editor as its user starts it: the real executable under the test's display, with its own
// configuration, data and temporary folders so that it meets no other editor.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor_process_fixture.h"
#include "persistence/recovery_store.h"
#include "persistence/world_files.h"
#include "qt_app.h"
#include "scene/primitives.h"
#include "support/run_zelmor.h"
#include "support/temp_dir.h"
#include "world/dialogs.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"
#include "world/texts.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;

const char* const kWorld =
    "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n  <Version>x</Version>\r\n"
    "  <NbObjets>0</NbObjets>\r\n  <Objets>\r\n  </Objets>\r\n</FichierZelmor>\r\n";

class EditorProcess : public test::EditorProcessTest {
 protected:
  void SetUp() override {
    EditorProcessTest::SetUp();
    for (const char* folder : {"a", "b"}) fs::create_directories(dir_ / folder);
    test::WriteFile(dir_ / "a" / "monde.bjt", kWorld);
    test::WriteFile(dir_ / "b" / "autre.anm", kWorld);
  }

  // Starts the editor and waits until it has opened its command-line file.
  void StartEditor(QProcess& editor, const QStringList& arguments) {
    EditorProcessTest::StartEditor(editor, arguments);
    // The frame loop opens the command-line file on one of its first turns, after the first
    // drawing; a sanitizer build takes its time.
    Pause(2500);
  }

  static void Pause(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

  // Ends the editor as the session would and returns the files folder its options kept.
  std::string TerminateAndReadFilesFolder(QProcess& editor) {
    editor.terminate();
    EXPECT_TRUE(editor.waitForFinished(20000));
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0) << editor.readAllStandardError().toStdString();
    const std::string options = test::ReadFile(dir_ / "config" / "zelmor" / "ConfigZelmor.xml");
    const auto start = options.find("<optCheminFichiers>");
    const auto end = options.find("</optCheminFichiers>");
    if (start == std::string::npos || end == std::string::npos) return "(none) " + options;
    return options.substr(start + 19, end - start - 19);
  }
};

TEST_F(EditorProcess, OpensTheCommandLineFileAndKeepsItsOptionsWhenTheSessionEndsIt) {
  QProcess editor;
  StartEditor(editor, {QString::fromStdString((dir_ / "a" / "monde.bjt").string())});
  EXPECT_EQ(TerminateAndReadFilesFolder(editor), (dir_ / "a").string());
}

TEST_F(EditorProcess, ASecondStartHandsItsFileToTheRunningEditorAndEnds) {
  QProcess editor;
  StartEditor(editor, {});
  QProcess second;
  second.setProcessEnvironment(Environment());
  second.setWorkingDirectory(QString::fromStdString((dir_ / "b").string()));
  second.start(QString::fromStdString(test::ZelmorExecutable().string()), {"autre.anm"});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_EQ(editor.state(), QProcess::Running);
  Pause(500);
  EXPECT_EQ(TerminateAndReadFilesFolder(editor), (dir_ / "b").string());
}

// The session ends while a question is up that nobody answers (here the offer of a recovery
// copy): the editor ends at once without deciding for the user, and the copy is still offered.
TEST_F(EditorProcess, TheSessionsEndUnderAQuestionEndsTheEditorAndKeepsTheRecoveryCopy) {
  const fs::path recovery = dir_ / "state" / "zelmor" / "recovery";
  {
    MainScene scene;
    scene.World().AddNewChild<TGLCube>().Name = "Unsaved";
    const ClassRegistry classes = EditorClasses();
    SilentDialogs silent;
    MapTexts texts;
    WorldContext context{classes, silent, texts, scene.GLMaterialLibrary1, nullptr, "0.9"};
    RecoveryStore store(recovery);
    store.Save(store.Snapshot(scene.World(), nullptr, context));
    store.Flush();
  }  // left as by an editor that was killed
  auto copies = [&] {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(recovery))
      count += entry.path().extension() == ".anm" || entry.path().extension() == ".bjt";
    return count;
  };
  ASSERT_EQ(copies(), 1);
  QProcess editor;
  StartEditor(editor, {});
  ASSERT_EQ(editor.state(), QProcess::Running);
  editor.terminate();
  EXPECT_TRUE(editor.waitForFinished(5000)) << "still waiting on the question";
  EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
  if (editor.state() != QProcess::NotRunning) {
    editor.kill();
    editor.waitForFinished(5000);
  }
  EXPECT_EQ(copies(), 1);
}

}  // namespace
}  // namespace zelmor
