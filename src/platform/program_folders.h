#pragma once

#include <filesystem>

namespace zelmor {

// Where the editor finds its files and keeps the user's.
struct ProgramFolders {
  std::filesystem::path Executable;
  // The executable's folder when it holds Langues/, else <prefix>/share/zelmor/ (the executable
  // in <prefix>/bin): DataFolderOf.
  std::filesystem::path Program;
  // $XDG_CONFIG_HOME/zelmor: the options file.
  std::filesystem::path Config;
  // The system temporary folder.
  std::filesystem::path Temp;
  // $XDG_DATA_HOME: where the desktop looks for the file types of the user's programs.
  std::filesystem::path DataHome;
  // The user's documents folder: the files folder when the program's own is not writable.
  std::filesystem::path Documents;
};

// The folders of this process (a QCoreApplication must exist).
ProgramFolders CurrentProgramFolders();

}  // namespace zelmor
