/*
 * Connects the options file with the running editor's state. LoadOptions picks the user's file,
 * else the program's, reads it through TOptions, and turns the values into an OptionsState,
 * parsing the placements and checking the files folder. SaveOptions does the reverse and always
 * writes into the user's config folder. DefaultFilesFolder picks where worlds are kept when no
 * option names a folder. A TOptions lives only for one read or one write; OptionsState carries the
 * values between them.
 */
#include "settings/options_state.h"

#include <unistd.h>

#include "base/file_error.h"

namespace zelmor {

namespace {

// Both write and search permission are needed to create files inside the folder; access() checks
// them against the real user's IDs.
bool IsWritableFolder(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  // An empty path is never a file, and an error from exists() counts as absent.
  return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace

std::array<TPlacement, kOptionWindowCount> OptionsState::DefaultPlacements() {
  std::array<TPlacement, kOptionWindowCount> placements;
  for (const OptionWindow window : kOptionWindows) {
    // Built from the parsed table texts, so a default OptionsState matches a fresh TOptions.
    placements[static_cast<std::size_t>(window)] = DefaultPlacement(window);
  }
  return placements;
}

std::filesystem::path UserOptionsFile(const std::filesystem::path& config_folder) {
  if (config_folder.empty()) return {};
  return config_folder / std::string(kOptionsFileName);
}

std::filesystem::path DefaultFilesFolder(const std::filesystem::path& program_files_folder,
                                         const std::filesystem::path& documents_folder) {
  if (IsWritableFolder(program_files_folder)) return program_files_folder;
  // A documents folder the user never made is made now, so the dialogs open somewhere real;
  // failing that, its nearest folder that exists.
  std::error_code error;
  // Creation errors are ignored; the walk below finds whatever exists.
  if (!documents_folder.empty()) std::filesystem::create_directories(documents_folder, error);
  std::filesystem::path folder = documents_folder;
  while (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    // A root is its own parent and stops the walk; it is then returned even if it is not a
    // directory.
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  // Only an empty documents folder, or a relative one with no existing ancestor, ends up at the
  // temporary folder.
  return folder.empty() ? std::filesystem::temp_directory_path(error) : folder;
}

LoadedOptions LoadOptions(const std::filesystem::path& config_folder,
                          const std::filesystem::path& program_folder,
                          const std::filesystem::path& files_folder) {
  LoadedOptions loaded;
  TOptions options;
  const std::filesystem::path user_file = UserOptionsFile(config_folder);
  const std::filesystem::path program_file = program_folder / std::string(kOptionsFileName);
  // The user's file wins even when it then fails to read; the program's file is not tried in that
  // case.
  if (IsFile(user_file)) {
    options.FilePath = user_file;
  } else if (!program_folder.empty() && IsFile(program_file)) {
    options.FilePath = program_file;
  } else {
    // FirstRun is set only when neither file exists, not when one exists but cannot be read.
    loaded.FirstRun = true;
  }
  if (!options.FilePath.empty()) {
    loaded.FileRead = options.FilePath;
    // A partly read file still feeds its values into the state below, next to the message.
    if (auto message = options.ReadOptions()) loaded.Message = std::move(*message);
  }

  OptionsState& state = loaded.State;
  state.FilesFolder = files_folder;
  std::error_code error;
  // An empty folder option, or one naming a folder that no longer exists, keeps the caller's files
  // folder.
  if (!options.optCheminFichiers().empty() &&
      std::filesystem::is_directory(options.optCheminFichiers(), error)) {
    state.FilesFolder = options.optCheminFichiers();
  }
  state.LanguageFile = options.optLangage();
  state.BackgroundColor = options.optCouleurFond();
  state.SmallButtons = options.optPetitsBoutons();
  state.FileAssociation = options.optAssociationFichiers();
  state.AutosaveMinutes = options.optSauvegardeAuto();
  for (const OptionWindow window : kOptionWindows) {
    // A text that cannot be parsed becomes that window's default placement.
    state.Place(window) = TOptions::TextToPlacement(window, options.optWindow(window));
  }
  // The animation window always starts hidden, whatever the file says.
  state.Place(OptionWindow::kAnim).Visible = false;
  return loaded;
}

void SaveOptions(const OptionsState& state, const std::filesystem::path& config_folder) {
  if (config_folder.empty()) {
    throw FileError(std::string(kOptionsFileName), "there is no folder for the user's settings");
  }
  std::error_code error;
  // Unlike in DefaultFilesFolder, the error is checked here, since the write cannot succeed
  // without the folder.
  std::filesystem::create_directories(config_folder, error);
  if (error) {
    throw FileError(UserOptionsFile(config_folder).string(),
                    "its folder cannot be created: " + error.message());
  }
  TOptions options;
  options.FilePath = UserOptionsFile(config_folder);
  options.SetOptCheminFichiers(state.FilesFolder.string());
  options.SetOptLangage(state.LanguageFile);
  options.SetOptCouleurFond(state.BackgroundColor);
  options.SetOptPetitsBoutons(state.SmallButtons);
  options.SetOptAssociationFichiers(state.FileAssociation);
  options.SetOptSauvegardeAuto(state.AutosaveMinutes);
  // The animation window's Visible is written as it stands, though the next start ignores it.
  for (const OptionWindow window : kOptionWindows) {
    // Placements go back to text; the empty-value replacement applies only when the text produced
    // is empty.
    options.SetOptWindow(window, PlacementToText(state.Place(window)));
  }
  options.WriteOptions();
}

}  // namespace zelmor
