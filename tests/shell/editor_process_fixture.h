#pragma once

// The real editor started as its own process under the test's display, with its own
// configuration, data, state and temporary folders (English, no file association), so that it
// meets no other editor.

#include <poll.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "qt_app.h"
#include "support/run_zelmor.h"
#include "support/temp_dir.h"

namespace zelmor::test {

class EditorProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    namespace fs = std::filesystem;
    for (const char* folder : {"config/zelmor", "data", "state", "runtime", "tmp"})
      fs::create_directories(dir_ / folder);
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    WriteFile(dir_ / "config" / "zelmor" / "ConfigZelmor.xml",
              "<?xml version=\"1.0\"?>\n<Config>\n<optLangage>English.xml</optLangage>\n"
              "<optAssociationFichiers>0</optAssociationFichiers>\n</Config>\n");
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    auto set = [&](const std::string& name, const std::filesystem::path& path) {
      environment.insert(QString::fromStdString(name), QString::fromStdString(path.string()));
    };
    set("XDG_CONFIG_HOME", dir_ / "config");
    set("XDG_DATA_HOME", dir_ / "data");
    set("XDG_STATE_HOME", dir_ / "state");
    set("XDG_RUNTIME_DIR", dir_ / "runtime");
    set("TMPDIR", dir_ / "tmp");
    for (const auto& [name, path] : extraPaths_) set(name, path);
    // A sanitizer build of the editor would check leaks at exit, where the software OpenGL
    // driver's generated code keeps allocations no suppression can name (it has no symbols).
    // Leaks of the editor's own code are checked by the in-process window tests.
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
    editor.start(QString::fromStdString(ZelmorExecutable().string()), arguments);
    ::close(ends[1]);
    ASSERT_TRUE(editor.waitForStarted(10000));
    pollfd ready{ends[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, 30000);
    ::close(ends[0]);
    ASSERT_EQ(polled, 1) << "no first frame: " << editor.readAllStandardError().toStdString();
  }

  TempDir dir_;
  // Further environment entries naming paths, such as a stand-in program.
  std::map<std::string, std::filesystem::path> extraPaths_;
};

}  // namespace zelmor::test
