/*
 * Carries out the configuration dialog's commands on the shared OptionsState: taking a typed or
 * chosen files folder, switching the file association through FileTypes, and building the language
 * label. Only folders that exist are ever stored as the files folder.
 */
#include "settings/configuration.h"

#include <filesystem>
#include <system_error>

#include "settings/file_association.h"
#include "world/dialogs.h"
#include "world/texts.h"

namespace zelmor {
namespace {

bool IsFolder(const std::string& text) {
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing; it simply counts as
  // no folder.
  return !text.empty() && std::filesystem::is_directory(std::filesystem::path(text), error);
}

}  // namespace

void AcceptFilesFolderText(OptionsState& options, const std::string& text) {
  if (IsFolder(text)) options.FilesFolder = std::filesystem::path(text);
}

std::string ChooseFilesFolder(OptionsState& options, Dialogs& dialogs, const std::string& edit_text,
                              const std::string& title) {
  const std::filesystem::path start =
      IsFolder(edit_text) ? std::filesystem::path(edit_text) : options.FilesFolder;
  // A cancelled chooser leaves FilesFolder as it was, so the returned text drops whatever was
  // typed.
  if (const auto folder = dialogs.Folder(title, start)) options.FilesFolder = *folder;
  return options.FilesFolder.string();
}

bool SetFileAssociation(OptionsState& options, Dialogs& dialogs, const Texts& texts, bool checked,
                        FileTypes& types) {
  // Set first so that the yes branch keeps false and only a declined removal needs the value put
  // back.
  options.FileAssociation = checked;
  RegistrationResult result;
  if (checked) {
    result = types.Register();
  } else if (dialogs.YesNo(texts.TextAtPath("Divers\\NoFileAssociationFor"))) {
    result = types.Unregister();
  } else {
    options.FileAssociation = true;
  }
  // A declined removal leaves the result default-built with an empty Error, so no message appears.
  if (!result.Error.empty()) dialogs.Message(result.Error);
  return options.FileAssociation;
}

std::string LanguageLabelText(const Texts& texts, const std::string& language_file) {
  // stem() drops the folder and the extension, e.g. "/langs/English.xml" gives "English".
  return texts.TextAtPath("Hints\\Language") + " :   " +
         std::filesystem::path(language_file).stem().string();
}

}  // namespace zelmor
