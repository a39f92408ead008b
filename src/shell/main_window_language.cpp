#include <cstdlib>

#include "editing/busy_guard.h"
#include "forms/language_dialog.h"
#include "settings/language_choice.h"
#include "settings/language_texts.h"
#include "shell/main_window.h"

namespace zelmor {

void TFObjet::ChooseFirstLanguage() {
  BusyGuard busy(*session_);
  // The list is a form of the editor's; a test's own dialogs answer in its place.
  const LanguageList ask = [this](const LanguageRequest& request) {
    return environment_.UserDialogs ? dialogs_->Language(request)
                                    : ShowLanguageDialog(this, request);
  };
  if (zelmor::ChooseFirstLanguage(ask, *dialogs_, language_, ProgramFolder / kLanguagesFolderName,
                                  Options.LanguageFile, SystemLanguageCode(std::getenv))) {
    ApplyLanguage();
    BuildTutorialMenu();
    TipCount = CountAtPath(language_, "Tips\\Count");
  }
  // Kept at once: a first start that ends before its close asks again otherwise.
  WriteChangedOptions();
}

}  // namespace zelmor
