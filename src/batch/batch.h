#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/gltf_pictures.h"

namespace zelmor {

class ImageLoader;

// The calls of the executable that need no display: --dump, --convert, --export-pov,
// --export-mesh, --export-gltf, --render, --record, --help and --version. They run before any
// window toolkit object exists, over an EditorSession and the editor's own open, save and
// export commands.

// What a batch run takes from the process: its folders, the locale its messages follow, and
// the picture readers of the window toolkit (the shell passes them in).
struct BatchEnvironment {
  // The executable: its date goes into the version text of the worlds written.
  std::filesystem::path Executable;
  // The program folder: Langues/, and the options shipped with the program.
  std::filesystem::path Program;
  // The user's options folder ($XDG_CONFIG_HOME/zelmor); empty when there is none.
  std::filesystem::path Config;
  // The system's language ("fr", from the locale: SystemLanguageCode), which messages follow
  // when no options file names a language.
  std::string LanguageCode;
  // Reads texture pictures for --render and --record; none draws objects untextured.
  ImageLoader* Pictures = nullptr;
  // Converts the pictures glTF cannot carry as they are; none leaves them out.
  PictureToPng ToPng;
};

// True when the first argument (after the program name) names a batch call.
bool IsBatchCall(int argc, const char* const* argv);
// True when an editor start carries an argument that looks like an option ("--bogus", "-x"):
// the editor takes only a file.
bool HasUnknownOption(int argc, const char* const* argv);
// The usage text, one call per line.
std::string_view Usage();

// Runs one batch call; args are the arguments after the program name. Messages go to err as
// one line each. Returns the exit status: 0 done, 1 a file could not be read or written (no
// output file left behind), 2 wrong usage.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const BatchEnvironment& environment);

}  // namespace zelmor
