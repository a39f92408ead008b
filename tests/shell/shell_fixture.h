#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/program_folders.h"
#include "shell/main_window.h"
#include "shell/outside_events.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "views/shared_renderer.h"

// Leak checking: the session bus and font libraries keep per-process allocations that they never
// free, whatever the program does. Only their own frames are exempt; each test program includes
// this header once.
extern "C" __attribute__((used, visibility("default"))) inline const char*
__lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace zelmor::test {

// The shipped data folder of the source tree.
inline std::filesystem::path ShippedData() {
  return std::filesystem::path(ZELMOR_TEST_DATA).parent_path().parent_path() / "data";
}

// The Windows element of an options file that keeps every view closed.
inline const char* const kNoViews =
    "<Windows>\n"
    "<optWindow_Perspective>144|6|220|220|n</optWindow_Perspective>\n"
    "<optWindow_VueFace>188|251|250|250|n</optWindow_VueFace>\n"
    "<optWindow_VueGauche>160|541|250|250|n</optWindow_VueGauche>\n"
    "</Windows>\n";

// The application as the editor makes it: one share group for the views, OpenGL 3.3 core. It
// lives until the process ends: destroying it among the static objects at exit would tear its
// shared OpenGL context down after the thread storage that needs.
inline QApplication& EditorApp() {
  static QApplication* const app = [] {
    UseViewsOpenGlSetup();
    static int argc = 1;
    static char name[] = "zelmor_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // NOLINT: kept to the end of the process
  }();
  return *app;
}

// A main window with its own program folder (a copy of the shipped languages and toolbar
// strips), its configuration under a temporary XDG_CONFIG_HOME, a clock the test sets, a
// screen width it chooses and scripted dialogs. The frame loop runs only when the test calls it.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EditorApp();
    PrepareFolders();
  }

  // The user's folders and the program folder, without the application.
  void PrepareFolders() {
    namespace fs = std::filesystem;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir_ / "config").string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir_ / "data").string()));
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString((dir_ / "state").string()));
    program_ = dir_ / "program";
    fs::create_directories(program_ / "Langues");
    fs::create_directories(program_ / "Fichiers");
    for (const char* language : {"English.xml", "Français.xml"})
      fs::copy_file(ShippedData() / "Langues" / language, program_ / "Langues" / language);
    for (const char* strip : {"ToolBar_Small.bmp", "ToolBar_Big.bmp"})
      fs::copy_file(ShippedData() / strip, program_ / strip);
  }

  void TearDown() override {
    window_.reset();
    // Deferred deletions of the closed windows run before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ShellEnvironment Environment(int screen_width) {
    ShellEnvironment environment;
    environment.Folders = CurrentProgramFolders();
    environment.Folders.Program = program_;
    environment.Folders.Temp = dir_ / "tmp";
    environment.Folders.Documents = dir_ / "documents";
    environment.Clock = [this] { return now_; };
    environment.ScreenWidth = [screen_width] { return screen_width; };
    environment.UserDialogs = &dialogs_;
    environment.RunFrameTimer = false;
    return environment;
  }

  std::filesystem::path OptionsFile() const {
    return dir_ / "config" / "zelmor" / "ConfigZelmor.xml";
  }

  // An options file in the user's configuration, so the start is not a first run.
  void WriteUserOptions(const std::string& small_buttons, const std::string& windows) {
    std::filesystem::create_directories(OptionsFile().parent_path());
    WriteFile(OptionsFile(),
              "<?xml version=\"1.0\"?>\n<Config>\n"
              "<optLangage>English.xml</optLangage>\n"
              "<optPetitsBoutons>" +
                  small_buttons +
                  "</optPetitsBoutons>\n"
                  "<optAssociationFichiers>0</optAssociationFichiers>\n" +
                  windows + "</Config>\n");
  }

  // Creates the window and shows it (the first showing runs FormShow), then runs what waits for
  // the idle editor (the recovery offer, the command-line file) as the first frame would.
  TFObjet& Start(int screen_width = 1280) {
    window_ = std::make_unique<TFObjet>(Environment(screen_width));
    if (before_show_) before_show_(*window_);
    window_->show();
    window_->Controller().Outside().RunWhenIdle();
    return *window_;
  }

  // One frame at the test clock's time. The editor rests while another program is active, so
  // its window is made the active one first, as a user's click would.
  void Frame(double time) {
    const double delta = time - now_;
    now_ = time;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
      window_->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 10000)) << "the editor is not active";
    }
    window_->Controller().Loop().Progress(delta, time);
  }

  TempDir dir_;
  std::filesystem::path program_;
  ScriptedDialogs dialogs_;
  double now_ = 0;
  std::function<void(TFObjet&)> before_show_;
  std::unique_ptr<TFObjet> window_;
};

}  // namespace zelmor::test
