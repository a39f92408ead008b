#pragma once

#include <string>

#include "settings/options_state.h"

namespace zelmor {

class Dialogs;
class FileTypes;
class Texts;

// The commands of the configuration dialog; the dialog only wires its controls to them.

// When the dialog closes: the edited text becomes the files folder when it names an existing
// folder, else the files folder stays.
void AcceptFilesFolderText(OptionsState& options, const std::string& text);

// The files-folder button: the chooser opens at the edited text when it names an existing
// folder, else at the files folder; a confirmed folder becomes the files folder. Returns the
// edit box's new text, the files folder (so a typed text goes when the chooser is cancelled).
std::string ChooseFilesFolder(OptionsState& options, Dialogs& dialogs, const std::string& edit_text,
                              const std::string& title);

// The association check box was set to `checked`: registers, or asks and then removes the
// registration. A registration that fails is told (the user asked for it). Returns the check
// box's state afterwards: still checked when the user declined the removal.
bool SetFileAssociation(OptionsState& options, Dialogs& dialogs, const Texts& texts, bool checked,
                        FileTypes& types);

// The language label: "Language :   English" for "English.xml".
std::string LanguageLabelText(const Texts& texts, const std::string& language_file);

}  // namespace zelmor
