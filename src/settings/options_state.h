#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "settings/options.h"

namespace zelmor {

// The main window's state that the options feed; the other parts read and change it while the
// editor runs, and it is written back at close.
struct OptionsState {
  std::filesystem::path FilesFolder;
  std::string LanguageFile{kDefaultLanguageFile};
  std::uint32_t BackgroundColor = kDefaultBackgroundColor;  // 0x00BBGGRR
  bool SmallButtons = false;
  bool FileAssociation = true;
  // Minutes between two recovery copies of a modified world; 0 makes none.
  int AutosaveMinutes = kDefaultAutosaveMinutes;
  std::array<TPlacement, kOptionWindowCount> Placements = DefaultPlacements();

  TPlacement& Place(OptionWindow window) { return Placements[static_cast<std::size_t>(window)]; }
  const TPlacement& Place(OptionWindow window) const {
    return Placements[static_cast<std::size_t>(window)];
  }

  static std::array<TPlacement, kOptionWindowCount> DefaultPlacements();
  friend bool operator==(const OptionsState&, const OptionsState&) = default;
};

struct LoadedOptions {
  OptionsState State;
  // No options file anywhere: the language chooser opens before the first view.
  bool FirstRun = false;
  // The file that was read; empty when none.
  std::filesystem::path FileRead;
  // Non-empty when the file could not be read: shown once in a message box.
  std::string Message;
};

// The user's options file: `config_folder` / "ConfigZelmor.xml". An empty folder (none could be
// determined) gives an empty path.
std::filesystem::path UserOptionsFile(const std::filesystem::path& config_folder);

// The default files folder: `program_files_folder` (ProgramFolder/Fichiers) when it is a folder
// this user can write to, else `documents_folder` (an editor installed system-wide cannot keep
// the user's worlds next to itself).
std::filesystem::path DefaultFilesFolder(const std::filesystem::path& program_files_folder,
                                         const std::filesystem::path& documents_folder);

// Reads the user's options file in `config_folder`, or else "ConfigZelmor.xml" of
// `program_folder` (initial options shipped with the program), or else keeps the defaults and
// sets FirstRun. FilesFolder starts as `files_folder` and becomes the file's folder option only
// when that folder exists. The animation window always starts hidden. Registering the file
// types when FileAssociation is set is the caller's.
LoadedOptions LoadOptions(const std::filesystem::path& config_folder,
                          const std::filesystem::path& program_folder,
                          const std::filesystem::path& files_folder);

// Builds the options from the state and writes them to the user's options file, always in
// `config_folder` (created when missing), also when they were read from the program folder.
// Throws FileError; the caller reports it and carries on closing.
void SaveOptions(const OptionsState& state, const std::filesystem::path& config_folder);

}  // namespace zelmor
