/*
 * The --export-html batch call. It checks the operands, then loads the options and the language
 * the editor would use, from the config folder and the executable's folder. It opens the world and
 * its animations into a scene, with reading messages turned into note lines. It then builds an
 * HtmlWorld from the perspective camera, the background colour and the sampled animations, and
 * writes the page. Export warnings become notes; an unknown animation name throws FileError.
 */
#include "shell/batch_html.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "animation/gltf_sampling.h"
#include "animation/obj_animations.h"
#include "animation/world_file_animations.h"
#include "base/file_error.h"
#include "persistence/html_export.h"
#include "persistence/open_world.h"
#include "persistence/world_files.h"
#include "settings/language_doc.h"
#include "settings/options_state.h"
#include "shell/batch.h"
#include "shell/picture_to_png.h"
#include "web_viewer.h"
#include "world/dialogs.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"

namespace zelmor {

namespace {

// Messages of the reading (a missing picture or model) go on with the run: told as notes.
class NoteDialogs : public SilentDialogs {
 public:
  explicit NoteDialogs(std::ostream& notes) : notes_(notes) {}
  // Line breaks become spaces so each message stays one note line; "a\r\nb" gives "a  b".
  void Message(const std::string& text) override {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    notes_ << "zelmor: " << line << '\n';
  }

 private:
  std::ostream& notes_;
};

// $XDG_CONFIG_HOME/zelmor when set and not empty, else $HOME/.config/zelmor, else an empty path.
std::filesystem::path ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  return xdg && *xdg ? std::filesystem::path(xdg) / "zelmor"
         : home      ? std::filesystem::path(home) / ".config" / "zelmor"
                     : std::filesystem::path();
}

}  // namespace

int ExportHtmlCall(const std::vector<std::string>& args, std::ostream&, std::ostream& err,
                   std::ostream& notes) {
  std::string animation;
  // Only two forms are accepted: IN OUT (two operands) or IN OUT --animation A (four); any other
  // count prints the usage and returns 2.
  if (args.size() == 4 && args[2] == "--animation") {
    animation = args[3];
  } else if (args.size() != 2) {
    err << Usage();
    return 2;
  }
  NoteDialogs dialogs(notes);
  // The language and the background colour the editor would show the page's world with.
  std::error_code ec;
  // If the link cannot be read, ec is set and the program folder is empty.
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  LoadedOptions options = LoadOptions(ConfigFolder(), program, program / "Fichiers");
  if (!options.Message.empty()) dialogs.Message(options.Message);
  LanguageDoc texts;
  const LanguageLoad language =
      LoadLanguage(texts, program / kLanguagesFolderName, options.State.LanguageFile);
  if (!language.Message.empty()) dialogs.Message(language.Message);

  MainScene scene;
  const ClassRegistry classes = EditorClasses();
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr};
  TObjAnimations model{scene.World()};  // silent: no sound output
  const std::filesystem::path in = args[0];
  WorldFileAnimations animations(model, classes, in.string());
  OuvreMonde(scene.World(), in, context, &animations);
  // An animation file with animations is placed on frame 0 of animation 0 before sampling.
  if (IsAnimationFile(in) && model.Count() > 0) model.GoToFrame(0, 0);
  // The name is checked before the page is written, so a wrong name throws before any output.
  if (!animation.empty() &&
      std::none_of(model.Animations.begin(), model.Animations.end(),
                   [&](const TObjAnimation& a) { return a.Nom == animation; }))
    throw FileError(in.string(), "has no animation named \"" + animation + "\"");

  HtmlWorld world{
      {&scene.World(), nullptr, nullptr, {}, QtPictureToPng, {}},
      ViewOfCamera(scene.GLCamera_Perspective(), scene.Root(), options.State.BackgroundColor),
      in.stem().string(),
      &texts,
      animation,
      WebViewerScript(),
      WebViewerStyle()};
  world.scene.animations = SampleAnimations(model, world.scene.warnings);
  for (const std::string& warning : ExporteHtml(world, args[1]))
    notes << "zelmor: warning: " << warning << '\n';
  return 0;
}

}  // namespace zelmor
