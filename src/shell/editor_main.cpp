#include "shell/editor_main.h"

#include <QApplication>
#include <QFileInfo>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "platform/data_folder.h"
#include "platform/display_platform.h"
#include "platform/program_folders.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "settings/language_choice.h"
#include "shell/main_window.h"
#include "shell/picture_to_png.h"
#include "views/shared_renderer.h"

namespace zelmor {

namespace {

// Messages of the window toolkit while it connects to the display. Without a display it ends
// the process with its raw plugin message and an abort; here the user reads one line and the
// exit status says a start failure. Messages of a start that works are passed on afterwards.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::vector<HeldMessage>* heldMessages = nullptr;

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs(
        "zelmor: no display to open the editor on (see DISPLAY or WAYLAND_DISPLAY); the batch "
        "calls --dump, --convert, --export-pov, --export-mesh and --render need none\n",
        stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (heldMessages) heldMessages->push_back({type, QByteArray(context.category), text});
}

// $XDG_CONFIG_HOME/zelmor, else ~/.config/zelmor; empty without either.
std::filesystem::path BatchConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::filesystem::path config = xdg && *xdg ? std::filesystem::path(xdg)
                                       : home      ? std::filesystem::path(home) / ".config"
                                                   : std::filesystem::path();
  return config.empty() ? config : config / "zelmor";
}

}  // namespace

int RunBatchCall(int argc, char** argv) {
  QtImageLoader pictures;
  BatchEnvironment environment;
  std::error_code noLink;
  environment.Executable = std::filesystem::read_symlink("/proc/self/exe", noLink);
  environment.Program = DataFolderOf(environment.Executable);
  environment.Config = BatchConfigFolder();
  environment.LanguageCode = SystemLanguageCode(std::getenv);
  environment.Pictures = &pictures;
  environment.ToPng = QtPictureToPng;
  return RunBatch(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                  environment);
}

int RunEditor(int argc, char** argv) {
  PreferXWayland(argc, argv);
  UseViewsOpenGlSetup();

  std::vector<HeldMessage> held;
  heldMessages = &held;
  const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
  QApplication app(argc, argv);
  qInstallMessageHandler(previous);
  heldMessages = nullptr;
  for (const HeldMessage& m : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
    if (previous)
      previous(m.type, context, m.text);
    else
      qt_message_output(m.type, context, m.text);
  }
  // Numbers in every text go through "." while the editor runs; the user's setting returns at
  // exit.
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  const std::string userNumeric = current ? current : "C";
  std::setlocale(LC_NUMERIC, "C");

  const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  InstanceStart start = StartSingleInstance(CurrentInstanceServerName(), file);
  if (start.HandedOver) return 0;

  ShellEnvironment environment;
  environment.Folders = CurrentProgramFolders();
  if (argc > 1) environment.CommandLineFile = QFileInfo(file).absoluteFilePath().toStdString();
  int status = 0;
  {
    TFObjet window(std::move(environment));
    if (start.Server)
      QObject::connect(start.Server.get(), &SingleInstanceServer::FileHandedOver, &window,
                       [&window](const QString& handed) { window.HandOver(handed); });
    // Ended from outside (logout, kill, Ctrl+C): unsaved work kept for the next start, options
    // kept, no question asked; also under a dialog, the first start's language chooser included.
    TerminationSignals endings([&window] { window.Terminate(); });
    window.show();
    if (!window.Terminated()) status = app.exec();
  }
  std::setlocale(LC_NUMERIC, userNumeric.c_str());
  return status;
}

}  // namespace zelmor
