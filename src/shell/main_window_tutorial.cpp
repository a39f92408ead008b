#include <QCursor>
#include <QMenu>
#include <QToolButton>

#include "settings/example_worlds.h"
#include "shell/main_window.h"
#include "shell/outside_events.h"
#include "shell/tutorial_link.h"

namespace zelmor {

void TFObjet::SetUpTutorials() {
  tutorial_ = std::make_unique<TutorialLink>(*this, ProgramFolder, environment_.Folders.Executable,
                                             session_->TutorialDataFolder);
  Shortcuts.TutorialNotice = [this] { tutorial_->SendF5Notice(); };
  tutorial_->Defer = [this](std::function<void()> action) { outside_->Post(std::move(action)); };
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
