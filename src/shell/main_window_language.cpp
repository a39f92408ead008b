#include <cstdlib>

#include "editing/busy_guard.h"
#include "settings/language_choice.h"
#include "settings/language_texts.h"
#include "shell/main_window.h"

namespace zelmor {

void TFObjet::ChooseFirstLanguage() {
  BusyGuard busy(*session_);
  if (zelmor::ChooseFirstLanguage(*dialogs_, language_, ProgramFolder / kLanguagesFolderName,
                                  Options.LanguageFile, SystemLanguageCode(std::getenv))) {
    ApplyLanguage();
    BuildTutorialMenu();
    TipCount = CountAtPath(language_, "Tips\\Count");
  }
  // Kept at once: a first start that ends before its close asks again otherwise.
  WriteChangedOptions();
}

}  // namespace zelmor
