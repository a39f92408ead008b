/*
 * Decides the language of a first start: it reads every installed language file for its own name,
 * code and dialog texts, guesses the user's language from the locale variables, preselects the
 * matching entry and asks through a list. The chosen file is loaded into the LanguageDoc, and only
 * after it loads does language_file take its name.
 */
#include "settings/language_choice.h"

#include <cctype>
#include <optional>

#include "base/file_error.h"
#include "settings/language_doc.h"
#include "settings/language_texts.h"
#include "world/dialogs.h"

namespace zelmor {

std::vector<InstalledLanguage> InstalledLanguages(const std::filesystem::path& languages_folder) {
  std::vector<InstalledLanguage> languages;
  for (const LanguageEntry& entry : ListLanguages(languages_folder)) {
    LanguageDoc document;
    // Each file is fully loaded so that its texts can be read; a FileError skips just that file.
    try {
      document.LoadFromFile(languages_folder / entry.FileName);
    } catch (const FileError&) {
      continue;
    }
    InstalledLanguage language;
    language.FileName = entry.FileName;
    language.OwnName = document.TextAtPath("LanguageName");
    if (language.OwnName.empty()) language.OwnName = entry.DisplayName;
    // Lower-cased so that "FR" in a file matches the "fr" that SystemLanguageCode produces.
    for (char c : document.TextAtPath("LanguageCode"))
      language.Code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    language.Title = StripAmpersands(document.TextAtPath("Hints\\Language"));
    language.Prompt = document.TextAtPath("Divers\\ChooseLanguage");
    language.OkText = StripAmpersands(document.TextAtPath("Hints\\OK"));
    languages.push_back(std::move(language));
  }
  return languages;
}

std::string SystemLanguageCode(const std::function<const char*(const char*)>& variable) {
  auto value = [&variable](const char* name) {
    const char* text = variable(name);
    return std::string(text ? text : "");
  };
  // The locale in force for messages; LANGUAGE only counts beside a real one, as in gettext.
  std::string locale = value("LC_ALL");
  if (locale.empty()) locale = value("LC_MESSAGES");
  if (locale.empty()) locale = value("LANG");
  // "C.UTF-8" counts as the C locale too, so no code results even when LANGUAGE is set.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return {};
  std::string chosen = value("LANGUAGE");
  // Only LANGUAGE's first entry is used: "de:en" gives "de".
  chosen = chosen.substr(0, chosen.find(':'));
  if (chosen.empty()) chosen = locale;
  std::string code;
  // The code runs up to the first non-letter: "fr_CA.UTF-8" gives "fr".
  for (char c : chosen) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return code;
}

std::size_t PreselectedLanguage(const std::vector<InstalledLanguage>& languages,
                                std::string_view code) {
  // The system code is tried first, then "en"; an empty code is skipped rather than matching a
  // language with no code.
  for (std::string_view wanted : {code, std::string_view("en")}) {
    if (wanted.empty()) continue;
    for (std::size_t i = 0; i < languages.size(); ++i)
      if (languages[i].Code == wanted) return i;
  }
  // Zero is returned even for an empty list, so callers check for languages first.
  return 0;
}

bool ChooseFirstLanguage(Dialogs& dialogs, LanguageDoc& document,
                         const std::filesystem::path& languages_folder, std::string& language_file,
                         std::string_view system_code) {
  return ChooseFirstLanguage(
      [&dialogs](const LanguageRequest& request) { return dialogs.Language(request); }, dialogs,
      document, languages_folder, language_file, system_code);
}

bool ChooseFirstLanguage(const LanguageList& ask, Dialogs& dialogs, LanguageDoc& document,
                         const std::filesystem::path& languages_folder, std::string& language_file,
                         std::string_view system_code) {
  const std::vector<InstalledLanguage> languages = InstalledLanguages(languages_folder);
  // With no readable language file nothing is asked and nothing changes.
  if (languages.empty()) return false;
  LanguageRequest request;
  for (const InstalledLanguage& language : languages) {
    request.names.push_back(language.OwnName);
    request.titles.push_back(language.Title);
    request.prompts.push_back(language.Prompt);
    request.okTexts.push_back(language.OkText);
  }
  request.selected = static_cast<int>(PreselectedLanguage(languages, system_code));
  std::optional<int> answer = ask(request);
  // A closed list or an out-of-range index falls back to the preselected entry, which always
  // exists here.
  if (!answer || *answer < 0 || *answer >= static_cast<int>(languages.size()))
    answer = request.selected;
  const InstalledLanguage& chosen = languages[static_cast<std::size_t>(*answer)];
  const std::filesystem::path file = languages_folder / chosen.FileName;
  try {
    document.LoadFromFile(file);
  } catch (const FileError& failure) {
    dialogs.Message("The language file " + file.string() + " " + failure.fault() +
                    ". The current language is kept.");
    return false;
  }
  // Set only after a successful load, so a failed load keeps the current file name.
  language_file = chosen.FileName;
  return true;
}

}  // namespace zelmor
