/*
 * Fills ProgramFolders from Qt's standard locations and derives the data folder from the
 * executable's path.
 */
#include "platform/program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "platform/data_folder.h"

namespace zelmor {
namespace {

std::filesystem::path P(const QString& text) {
  return std::filesystem::path(text.toStdString());
}

}  // namespace

ProgramFolders CurrentProgramFolders() {
  ProgramFolders folders;
  // Executable is filled first because Program is derived from it.
  folders.Executable = P(QCoreApplication::applicationFilePath());
  folders.Program = DataFolderOf(folders.Executable);
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // When Qt knows no config or data location, Config and DataHome stay empty paths.
  if (!config.isEmpty()) folders.Config = P(config) / "zelmor";
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty()) folders.DataHome = P(data);
  folders.Temp = P(QDir::tempPath());
  folders.Documents = P(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  return folders;
}

}  // namespace zelmor
