#include <QCursor>
#include <QMenu>
#include <QToolButton>

#include <string>

#include "settings/example_worlds.h"
#include "shell/main_window.h"
#include "shell/outside_events.h"
#include "shell/tutorial_link.h"
#include "world/dialogs.h"

namespace zelmor {

void TFObjet::SetUpTutorials() {
  tutorial_ = std::make_unique<TutorialLink>(*this, ProgramFolder, environment_.Folders.Executable,
                                             session_->TutorialDataFolder);
  Shortcuts.TutorialNotice = [this] { tutorial_->SendF5Notice(); };
  tutorial_->Defer = [this](std::function<void()> action) { outside_->Post(std::move(action)); };
  tutorial_->PlayerMissing = [this](const std::string& program) {
    std::string text = language_.TextAtPath("Divers\\NoTutorialPlayer");
    // A language file of an older version lacks the text: the person is still told.
    if (text.empty()) text = "The tutorial player %s cannot be started.";
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, program);
    UserDialogs().Message(text);
  };
  // A first run in a files folder of the user's own gets the example worlds beside it.
  if (FirstRun) CopyExampleWorlds(ProgramFolder / "Fichiers", Options.FilesFolder);
}

void TFObjet::BuildTutorialMenu() {
  tutorial_->BuildTutorialMenu(*popupDidacticiel_, language_, TutorialsFolder);
  // The button opens the tutorials as soon as there are some.
  if (auto* button = findChild<QToolButton*>(QStringLiteral("ToolButton_Didacticiel")))
    button->setEnabled(!popupDidacticiel_->isEmpty());
}

void TFObjet::ToolButton_DidacticielClick() {
  popupDidacticiel_->popup(QCursor::pos());
}

}  // namespace zelmor
