/*
 * Picks the language file a batch run follows and supplies the few texts it needs when the program
 * folder has no language files. SystemLanguageFile prefers an installed language, chosen for the
 * locale's code; BuiltInBatchTexts gives both messages in the language of the file name it gets.
 */
#include "batch/batch_language.h"

#include "settings/language_choice.h"
#include "settings/language_doc.h"

namespace zelmor {

std::string SystemLanguageFile(const std::filesystem::path& languagesFolder,
                               const std::string& code) {
  const std::vector<InstalledLanguage> installed = InstalledLanguages(languagesFolder);
  if (!installed.empty()) return installed[PreselectedLanguage(installed, code)].FileName;
  // Without installed languages the choice falls back to French for "fr" and English for any other
  // code, empty included.
  return std::string(code == "fr" ? kFrenchLanguageFile : kEnglishLanguageFile);
}

MapTexts BuiltInBatchTexts(std::string_view languageFile) {
  // Only the French file name gets French texts; any other name, empty or unknown, gets the
  // English ones.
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
