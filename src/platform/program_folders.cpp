#include "platform/program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <system_error>

namespace zelmor {
namespace {

std::filesystem::path P(const QString& text) {
  return std::filesystem::path(text.toStdString());
}

}  // namespace

std::filesystem::path ProgramFolderOf(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  std::error_code error;
  if (std::filesystem::is_directory(folder / "Langues", error)) return folder;
  const std::filesystem::path shared = folder.parent_path() / "share" / "zelmor";
  if (std::filesystem::is_directory(shared / "Langues", error)) return shared;
  return folder;
}

ProgramFolders CurrentProgramFolders() {
  ProgramFolders folders;
  folders.Executable = P(QCoreApplication::applicationFilePath());
  folders.Program = ProgramFolderOf(folders.Executable);
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (!config.isEmpty()) folders.Config = P(config) / "zelmor";
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty()) folders.DataHome = P(data);
  folders.Temp = P(QDir::tempPath());
  folders.Documents = P(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  return folders;
}

}  // namespace zelmor
