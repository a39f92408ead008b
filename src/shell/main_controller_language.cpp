#include <cstdlib>

#include "editing/busy_guard.h"
#include "forms/language_dialog.h"
#include "settings/language_choice.h"
#include "settings/language_texts.h"
#include "shell/frame_loop.h"
#include "shell/main_controller.h"
#include "shell/main_window_host.h"
#include "shell/view_windows.h"

namespace zelmor {

void MainController::ChooseFirstLanguage() {
  BusyGuard busy(session_);
  // The list is a form of the editor's; a test's own dialogs answer in its place.
  const LanguageList ask = [this](const LanguageRequest& request) {
    return environment_.UserDialogs ? UserDialogs().Language(request)
                                    : ShowLanguageDialog(&window_.Window(), request);
  };
  if (zelmor::ChooseFirstLanguage(ask, UserDialogs(), session_.Language,
                                  shell_.ProgramFolder / kLanguagesFolderName,
                                  Options().LanguageFile, SystemLanguageCode(std::getenv))) {
    ApplyLanguage();
    BuildTutorialMenu();
    views_->ApplyCaptions();
    frameLoop_->CountTips();
  }
  // Kept at once: a first start that ends before its close asks again otherwise.
  WriteChangedOptions();
}

}  // namespace zelmor
