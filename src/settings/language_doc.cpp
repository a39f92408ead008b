/*
 * Loads language texts from XML files and answers key lookups from the loaded document.
 * LoadFromFile parses into a separate document and swaps it in only when the parse gives elements,
 * so the current texts survive any failure. LoadLanguage tries a list of candidates (the asked
 * file, then the shipped files) and keeps the first fault for its message. ChooseLanguage runs an
 * open dialog and loads the picked name from the languages folder. Every load goes through
 * LoadFromFile, whose FileError is the failure these callers catch.
 */
#include "settings/language_doc.h"

#include <algorithm>
#include <cctype>

#include "base/file_error.h"
#include "base/file_names.h"
#include "base/text.h"
#include "persistence/xml_document.h"
#include "settings/language_texts.h"
#include "world/dialogs.h"

namespace zelmor {

namespace {

// True only when the size could be read and is zero; a missing or unreadable file gives false and
// so is treated as a fault, not as an empty file.
bool IsZeroByteFile(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return !error && size == 0;
}

std::string Describe(const std::filesystem::path& file, const FileError& failure) {
  return "The language file " + file.string() + " " + failure.fault() + ".";
}

// Case-insensitive, so "Deutsch.XML" counts too; a name without extension gives an empty string
// and fails.
bool HasXmlExtension(const std::filesystem::path& path) {
  return SameTextNoCase(path.extension().string(), ".xml");
}

}  // namespace

LanguageDoc::LanguageDoc() : document_(std::make_unique<TGmXML>()) {}

LanguageDoc::~LanguageDoc() = default;

void LanguageDoc::LoadFromFile(const std::filesystem::path& file) {
  // Read into a fresh document so a failure leaves the current texts untouched.
  auto fresh = std::make_unique<TGmXML>();
  fresh->LoadFromFile(file);
  // A parse that yields no element is a failure, except for the zero-byte case just below.
  if (fresh->Nodes.Count() == 0) {
    // An empty file keeps texts that are already loaded and returns without throwing; with nothing
    // loaded yet it still throws, so success never leaves the texts empty.
    if (IsZeroByteFile(file) && !IsEmpty()) return;
    throw FileError(file.string(), "holds no language texts");
  }
  // Swapping only here keeps the old document through every throw above, including one raised by
  // the parse itself.
  document_ = std::move(fresh);
}

void LanguageDoc::Clear() {
  document_->Nodes.Clear();
}

bool LanguageDoc::IsEmpty() const {
  return document_->Nodes.Count() == 0;
}

std::string LanguageDoc::TextAtPath(std::string_view key) const {
  return document_->TextAtPath(key);
}

LanguageLoad LoadLanguage(LanguageDoc& document, const std::filesystem::path& languages_folder,
                          std::string_view language_file) {
  LanguageLoad result;
  // Reducing the name to its file-name part keeps a name from the options inside the languages
  // folder; an empty result means the name was unusable.
  const std::string asked = FileNameInFolder(language_file);
  std::vector<std::string> candidates;
  if (!asked.empty()) candidates.push_back(asked);
  // Shipped files follow, each once: asking for English.xml gives English.xml, then Français.xml.
  for (const std::string_view shipped : {kFrenchLanguageFile, kEnglishLanguageFile}) {
    if (asked != shipped) candidates.emplace_back(shipped);
  }

  std::string first_fault;
  // An unusable name has no file to try, so its fault is recorded up front and the loop starts at
  // the shipped files.
  if (asked.empty()) {
    first_fault = "The language name \"" + std::string(language_file) + "\" is not a file name.";
  }
  for (const std::string& name : candidates) {
    const std::filesystem::path file = languages_folder / name;
    try {
      document.LoadFromFile(file);
      result.LoadedFile = name;
      // Success on the asked file leaves Message empty; success on a fallback reports the first
      // fault only.
      if (!first_fault.empty()) {
        result.Message = first_fault + " The texts of " + name + " are used instead.";
      }
      return result;
    } catch (const FileError& failure) {
      if (first_fault.empty()) first_fault = Describe(file, failure);
    }
  }
  // Every candidate failed and each failure left the previous texts in place, so they are cleared
  // to match the empty LoadedFile.
  document.Clear();
  result.Message = first_fault + " No language file of " + languages_folder.string() +
                   " could be read: the texts stay empty.";
  return result;
}

std::vector<LanguageEntry> ListLanguages(const std::filesystem::path& languages_folder) {
  std::vector<LanguageEntry> entries;
  std::error_code error;
  std::filesystem::directory_iterator it(languages_folder, error);
  if (error) return entries;
  for (const std::filesystem::directory_entry& entry : it) {
    std::error_code kind_error;
    // An error while finding the entry's kind counts as not a regular file, and the entry is
    // skipped.
    if (!entry.is_regular_file(kind_error) || !HasXmlExtension(entry.path())) continue;
    entries.push_back({entry.path().filename().string(), entry.path().stem().string()});
  }
  // Ties on display name, such as "a.xml" and "a.XML", fall back to the file name, so the order is
  // the same on every run.
  std::sort(entries.begin(), entries.end(), [](const LanguageEntry& a, const LanguageEntry& b) {
    return a.DisplayName != b.DisplayName ? a.DisplayName < b.DisplayName : a.FileName < b.FileName;
  });
  return entries;
}

bool ChooseLanguage(Dialogs& dialogs, LanguageDoc& document,
                    const std::filesystem::path& languages_folder, std::string& language_file) {
  // Title and filter come from the current texts, so they show in the language about to be
  // replaced.
  const std::string label = document.TextAtPath("Hints\\Language");
  FileDialogRequest request;
  request.title = StripAmpersands(label);
  request.filter = FilterText(label, "*.xml");
  request.initialFolder = languages_folder;
  const std::optional<std::filesystem::path> chosen = dialogs.OpenFile(request);
  if (!chosen) return false;

  // Only the name counts: the file of that name in the languages folder is the one loaded.
  const std::string name = FileNameInFolder(chosen->filename().string());
  const std::filesystem::path file = languages_folder / name;
  try {
    // Routed into the same handler, so an unusable name is reported like an unreadable file.
    if (name.empty()) throw FileError(chosen->string(), "is not a file");
    document.LoadFromFile(file);
  } catch (const FileError& failure) {
    dialogs.Message(Describe(file, failure) + " The current language is kept.");
    return false;
  }
  // language_file changes only after the load succeeded, keeping it in step with the texts.
  language_file = name;
  return true;
}

}  // namespace zelmor
