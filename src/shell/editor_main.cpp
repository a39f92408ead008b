#include "shell/editor_main.h"

#include <QApplication>
#include <QFileInfo>
#include <QSurfaceFormat>

#include <clocale>
#include <string>

#include "platform/program_folders.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "shell/main_window.h"

namespace zelmor {

int RunEditor(int argc, char** argv) {
  // One share group for the five views, so shape buffers are made once.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);

  QApplication app(argc, argv);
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
    // Ended from outside (logout, kill, Ctrl+C): closed like the window, options kept.
    TerminationSignals endings([&window] { window.close(); });
    window.show();
    status = app.exec();
  }
  std::setlocale(LC_NUMERIC, userNumeric.c_str());
  return status;
}

}  // namespace zelmor
