/*
 * Starts xdg-open on one document and blocks until that process exits.
 */
#include "platform/open_and_wait.h"

#include <QProcess>
#include <QStringList>

namespace zelmor {

bool OpenAndWait(const std::filesystem::path& document) {
  QProcess process;
  process.setProgram(QStringLiteral("xdg-open"));
  process.setArguments({QString::fromStdString(document.string())});
  process.start();
  if (!process.waitForStarted()) return false;
  // The exit status is ignored: once the process has started, the result is true.
  process.waitForFinished(-1);
  return true;
}

}  // namespace zelmor
