#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "world/texts.h"

namespace zelmor {

// The language file for the system's language code ("fr"): the installed language the first
// start would offer first; without installed languages, French for "fr" and English otherwise.
std::string SystemLanguageFile(const std::filesystem::path& languagesFolder,
                               const std::string& code);

// The few texts a batch run shows, in the language of `languageFile`, for a program folder
// without its language files.
MapTexts BuiltInBatchTexts(std::string_view languageFile);

}  // namespace zelmor
