#pragma once

#include <filesystem>
#include <optional>

#include "world/dialogs.h"
#include "world/texts.h"

namespace zelmor {

// The "Divers\ReplaceFile" question naming the file.
std::string ReplaceFileQuestion(const Texts& texts, const std::filesystem::path& file);

// The save dialog of a command that writes a file. A file that exists already is replaced only
// when the user answers Yes to the question naming it; No gives no file, as Cancel does.
std::optional<std::filesystem::path> FileToWrite(Dialogs& dialogs, const Texts& texts,
                                                 const FileDialogRequest& request);

}  // namespace zelmor
