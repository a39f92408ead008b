#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

class Dialogs;
class LanguageDoc;
struct LanguageRequest;

// One installed language as the first start offers it.
struct InstalledLanguage {
  std::string FileName;  // "Français.xml"
  std::string OwnName;   // "Français": the language's name in itself ("LanguageName")
  std::string Code;      // "fr": its ISO 639-1 code ("LanguageCode"); empty when unknown
  // The list's texts in that language, so the dialog speaks the highlighted language.
  std::string Title;
  std::string Prompt;
  std::string OkText;
};

// The readable language files of the folder, in the order of ListLanguages. A file that cannot
// be read is left out; one without a name of its own is named by its file name.
std::vector<InstalledLanguage> InstalledLanguages(const std::filesystem::path& languages_folder);

// The language of the user's messages from the locale variables, as gettext reads them:
// LANGUAGE (its first entry), then LC_ALL, LC_MESSAGES and LANG; "C" and "POSIX" name none.
// Lower-case ISO 639 code ("fr" for "fr_CA.UTF-8"); empty when none is set.
std::string SystemLanguageCode(const std::function<const char*(const char*)>& variable);

// The entry that matches the code, else English (the widest understood), else the first.
std::size_t PreselectedLanguage(const std::vector<InstalledLanguage>& languages,
                                std::string_view code);

// The first start's question: the installed languages by their own names, the system's already
// chosen. Closing the list without a choice takes the preselected language, since a first start
// needs one (the settings change it later). On success `language_file` and the texts change and
// the result is true; with no language file at all, or when the chosen one fails to load (told
// through `dialogs`), nothing changes.
bool ChooseFirstLanguage(Dialogs& dialogs, LanguageDoc& document,
                         const std::filesystem::path& languages_folder, std::string& language_file,
                         std::string_view system_code);
// The same with the list shown by `ask` (the index chosen, or empty when closed).
using LanguageList = std::function<std::optional<int>(const LanguageRequest&)>;
bool ChooseFirstLanguage(const LanguageList& ask, Dialogs& dialogs, LanguageDoc& document,
                         const std::filesystem::path& languages_folder, std::string& language_file,
                         std::string_view system_code);

}  // namespace zelmor
