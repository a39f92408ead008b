#include "batch/batch_language.h"

#include "settings/language_doc.h"

namespace zelmor {

std::string MessagesLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang})
    if (value && *value) return value;
  return {};
}

std::string_view LanguageFileForLocale(std::string_view locale) {
  return locale.starts_with("fr") ? kFrenchLanguageFile : kEnglishLanguageFile;
}

MapTexts BuiltInBatchTexts(std::string_view languageFile) {
  if (languageFile == kFrenchLanguageFile)
    return MapTexts({{"Divers\\IDontFindTheFile", "Je ne trouve pas le fichier"},
                     {"Divers\\MustBeInSameDir",
                      "Les fichiers des modèles 3D doivent se trouver dans le même dossier que "
                      "le monde."}});
  return MapTexts({{"Divers\\IDontFindTheFile", "I cannot find the file"},
                   {"Divers\\MustBeInSameDir",
                    "3D model files must be in the same folder as the world file."}});
}

}  // namespace zelmor
