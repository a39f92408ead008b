#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/program_folders.h"

namespace zelmor {

class Dialogs;

// What the main window takes from the outside world; tests give their own folders, clock,
// screen width and dialogs.
struct ShellEnvironment {
  ProgramFolders Folders;
  // The first command-line argument: the file opened by the first frame.
  std::string CommandLineFile;
  // The frame loop's clock, in seconds; a steady clock from the window's creation when empty.
  std::function<double()> Clock;
  // Width of the screen the window spans; the primary screen's when empty.
  std::function<int()> ScreenWidth;
  // The user's questions; real dialogs when null (not owned).
  Dialogs* UserDialogs = nullptr;
  // The frame loop runs on its own at the screen's refresh rate; tests drive it by hand.
  bool RunFrameTimer = true;
  // Opens a document and returns when the program showing it ends (the help); the desktop's
  // program through OpenAndWait when empty.
  std::function<bool(const std::filesystem::path&)> OpenDocument;
};

}  // namespace zelmor
