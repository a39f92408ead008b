#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/texts.h"

namespace zelmor {

class Dialogs;
class TGmXML;

inline constexpr std::string_view kLanguagesFolderName = "Langues";
inline constexpr std::string_view kFrenchLanguageFile = "Français.xml";
inline constexpr std::string_view kEnglishLanguageFile = "English.xml";

// The loaded language file: every user-visible text is looked up in it by key ("Hints\Save") at
// the moment it is shown. The root element's name is never checked; keys are case-sensitive.
class LanguageDoc : public Texts {
 public:
  LanguageDoc();
  ~LanguageDoc() override;
  LanguageDoc(const LanguageDoc&) = delete;
  LanguageDoc& operator=(const LanguageDoc&) = delete;

  // Replaces the texts by the file's. A 0-byte file keeps the texts already loaded (when there
  // are some). Throws FileError when the file cannot be read or gives no element; the old texts
  // then stay in place.
  void LoadFromFile(const std::filesystem::path& file);
  void Clear();
  // No text at all is loaded.
  bool IsEmpty() const;

  // The text of the leaf at the key's path below the root, or empty text.
  std::string TextAtPath(std::string_view key) const override;
  const TGmXML& Document() const { return *document_; }

 private:
  std::unique_ptr<TGmXML> document_;
};

// What loading a language at start-up gave.
struct LanguageLoad {
  // The file name that was loaded ("English.xml"); empty when no file could be read and the
  // texts are empty.
  std::string LoadedFile;
  // Non-empty when the asked file could not be loaded: shown once in a message box. Fixed
  // text, since no language may be available to say it.
  std::string Message;
};

// Loads `languages_folder` / `language_file`. When that fails: the default language, then the
// other shipped language, then empty texts, with one message saying what happened. Only the
// file-name part of `language_file` is used, so a name from the options file never reaches
// outside the languages folder.
LanguageLoad LoadLanguage(LanguageDoc& document, const std::filesystem::path& languages_folder,
                          std::string_view language_file);

// One language file of the languages folder.
struct LanguageEntry {
  std::string FileName;     // "English.xml"
  std::string DisplayName;  // "English": the file name without its extension
};

// The ".xml" files of the languages folder, sorted by display name; none for a missing folder.
std::vector<LanguageEntry> ListLanguages(const std::filesystem::path& languages_folder);

// The language chooser without its window: an open dialog on the languages folder titled and
// filtered by "Hints\Language". The chosen file is looked up by its name in the languages
// folder (a file picked elsewhere is not read from there). On success `language_file` and the
// texts change and the result is true: the caller applies the texts again. A cancel changes
// nothing; a file that cannot be loaded is reported through `dialogs` and changes nothing.
bool ChooseLanguage(Dialogs& dialogs, LanguageDoc& document,
                    const std::filesystem::path& languages_folder, std::string& language_file);

}  // namespace zelmor
