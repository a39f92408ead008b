#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "editing/editor_session.h"
#include "world/dialogs.h"
#include "world/texts.h"

namespace zelmor {

struct BatchEnvironment;

// A message box text as one line: runs of line breaks become one space.
std::string OneLine(std::string_view text);

// No one answers in a batch run: messages go to a stream as "zelmor: " lines, every question is
// cancelled.
class BatchDialogs final : public SilentDialogs {
 public:
  explicit BatchDialogs(std::ostream& out) : out_(out) {}
  void Message(const std::string& text) override;

 private:
  std::ostream& out_;
};

// The editor's session as a batch call uses it: the user's options (the views' background, the
// language) and the language texts as the editor would load them, except that without an
// options file the language is the locale's instead of the first start's question. Messages of
// the run (a missing model or picture, an options file that cannot be read) go to `notes`.
class BatchSession {
 public:
  BatchSession(const BatchEnvironment& environment, std::ostream& notes);
  BatchSession(const BatchSession&) = delete;
  BatchSession& operator=(const BatchSession&) = delete;

  EditorSession& Session() { return session_; }
  Dialogs& Messages() { return dialogs_; }
  // Opens the file as the editor's open command does; a file that cannot be read throws.
  void Open(const std::filesystem::path& file);

 private:
  BatchDialogs dialogs_;
  // The texts of a program folder without its language files; outlives the session using it.
  MapTexts builtIn_;
  EditorSession session_;
};

// "0.9 - " and the executable's date, as the editor writes it into world files.
std::string WorldVersionText(const std::filesystem::path& executable);

}  // namespace zelmor
