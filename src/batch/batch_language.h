#pragma once

#include <string>
#include <string_view>

#include "world/texts.h"

namespace zelmor {

// The locale messages follow, as the C library picks it: LC_ALL, else LC_MESSAGES, else LANG,
// the first that is set and not empty ("" when none is).
std::string MessagesLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The language file for a locale: French for "fr", "fr_FR.UTF-8", ...; English for any other.
std::string_view LanguageFileForLocale(std::string_view locale);

// The few texts a batch run shows, in the language of `languageFile`, for a program folder
// without its language files.
MapTexts BuiltInBatchTexts(std::string_view languageFile);

}  // namespace zelmor
