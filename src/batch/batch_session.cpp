/*
 * Builds the editor session a batch call works on: the user's options, the version text written
 * into saved worlds and the language texts, with message boxes turned into single "zelmor: " lines
 * on a stream. The constructor loads the options first, because they name the language file, then
 * loads that language or falls back to built-in texts. Open then goes through the editor's own
 * open command with these dialogs.
 */
#include "batch/batch_session.h"

#include <sys/stat.h>

#include <ctime>
#include <ostream>

#include "batch/batch.h"
#include "batch/batch_language.h"
#include "editing/file_commands.h"
#include "settings/language_doc.h"
#include "settings/options_state.h"

namespace zelmor {

// A break at the start adds nothing and one at the end is dropped: "\nA\r\n\nB\n" becomes "A B".
std::string OneLine(std::string_view text) {
  std::string line;
  bool pendingSpace = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      pendingSpace = !line.empty();
      continue;
    }
    if (pendingSpace) line += ' ';
    pendingSpace = false;
    line += c;
  }
  return line;
}

void BatchDialogs::Message(const std::string& text) {
  out_ << "zelmor: " << OneLine(text) << '\n';
}

// Falls back to "0.9" alone when the executable is unknown or its date cannot be read or
// formatted; the date is the file's modification time, day/month/year in local time.
std::string WorldVersionText(const std::filesystem::path& executable) {
  std::string text = "0.9";
  struct stat info {};
  if (executable.empty() || ::stat(executable.c_str(), &info) != 0) return text;
  std::tm local{};
  if (!localtime_r(&info.st_mtime, &local)) return text;
  char date[32];
  if (std::strftime(date, sizeof date, "%d/%m/%Y", &local) == 0) return text;
  return text + " - " + date;
}

BatchSession::BatchSession(const BatchEnvironment& environment, std::ostream& notes)
    : dialogs_(notes) {
  const std::filesystem::path& program = environment.Program;
  const LoadedOptions options = LoadOptions(environment.Config, program, program / "Fichiers");
  if (!options.Message.empty()) dialogs_.Message(options.Message);
  session_.Options = options.State;
  session_.VersionText = WorldVersionText(environment.Executable);

  // An options file says the language; a fresh user gets the one of the system's locale rather
  // than the question the editor asks at its first start.
  const std::string wanted = options.FirstRun ? SystemLanguageFile(program / kLanguagesFolderName,
                                                                   environment.LanguageCode)
                                              : options.State.LanguageFile;
  const LanguageLoad language =
      LoadLanguage(session_.Language, program / kLanguagesFolderName, wanted);
  // No language file loaded: the built-in texts for the wanted file are used. builtIn_ is declared
  // before session_, so it outlives the session holding a pointer to it.
  if (language.LoadedFile.empty()) {
    builtIn_ = BuiltInBatchTexts(wanted);
    session_.SetTexts(&builtIn_);
  } else if (!language.Message.empty()) {
    dialogs_.Message(language.Message);
  }
}

void BatchSession::Open(const std::filesystem::path& file) {
  OpenWorldFile(session_, file, dialogs_, nullptr);
}

}  // namespace zelmor
