// gidane: the tutorial player. Started by the editor as `gidane --link NAME`, it connects to the
// editor's local server NAME, plays the tutorial files the editor sends and asks the editor where
// the controls each step names are on the screen.

#include <QApplication>
#include <QStringList>

#include <iostream>

#include "platform/display_platform.h"
#include "player_link.h"
#include "tutorial_player.h"

// Leak checking in sanitizer builds: the session bus and font libraries keep per-process
// allocations they never free, whatever the program does; only their own frames are exempt.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

int Usage() {
  std::cerr << "usage: gidane --link NAME [--trace FILE] [--walk]\n"
               "  --link NAME   the editor's tutorial link (the editor starts the player)\n"
               "  --trace FILE  append what is sent, asked and answered to FILE\n"
               "  --walk        show every step and ask every target without waiting, then end\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zelmor::PreferXWayland(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("gidane"));
  QApplication::setQuitOnLastWindowClosed(false);

  QString link;
  QString traceFile;
  bool walk = false;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == u"--link" && i + 1 < arguments.size())
      link = arguments[++i];
    else if (argument == u"--trace" && i + 1 < arguments.size())
      traceFile = arguments[++i];
    else if (argument == u"--walk")
      walk = true;
    else
      return Usage();
  }
  if (link.isEmpty()) return Usage();

  gidane::Trace trace(traceFile);
  trace.Line({QStringLiteral("start"), QString::number(QApplication::applicationPid())});
  gidane::PlayerLink editor;
  if (!editor.Connect(link, 5000)) {
    std::cerr << "gidane: no editor answers at " << link.toStdString() << '\n';
    trace.Line({QStringLiteral("unreachable")});
    return 1;
  }
  gidane::TutorialPlayer player(editor, trace, walk);
  QObject::connect(&editor, &gidane::PlayerLink::Greeted, &player, [&trace](qint64 editorPid) {
    trace.Line({QStringLiteral("greeting"), QString::number(editorPid)});
  });
  QObject::connect(&editor, &gidane::PlayerLink::PlayFile, &player,
                   [&player](const QString& file) { player.Play(file); });
  QObject::connect(&editor, &gidane::PlayerLink::F5Notice, &player,
                   [&player] { player.F5Notice(); });
  // The editor closed the link: it ends, or it asks the player to end.
  QObject::connect(&editor, &gidane::PlayerLink::Lost, &app, [&trace] {
    trace.Line({QStringLiteral("lost")});
    QCoreApplication::quit();
  });
  const int status = QApplication::exec();
  trace.Line({QStringLiteral("exit")});
  return status;
}
