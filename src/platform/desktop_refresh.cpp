#include "platform/desktop_refresh.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace zelmor {
namespace {

void StartTool(const char* tool, const std::filesystem::path& folder) {
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (program.isEmpty()) return;
  // The folder is one argument, never parsed by a shell.
  QProcess::startDetached(program, {QString::fromStdString(folder.string())});
}

}  // namespace

void RefreshDesktopDatabases(const std::filesystem::path& data_home) {
  StartTool("update-mime-database", data_home / "mime");
  StartTool("update-desktop-database", data_home / "applications");
}

}  // namespace zelmor
