#include "shell/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string_view>

#include "animation/animations_json.h"
#include "animation/gltf_sampling.h"
#include "animation/obj_animations.h"
#include "animation/pov_animation.h"
#include "animation/world_file_animations.h"
#include "base/file_error.h"
#include "persistence/gltf_export.h"
#include "persistence/mesh_export.h"
#include "persistence/open_world.h"
#include "persistence/pov_export.h"
#include "persistence/world_files.h"
#include "persistence/world_json.h"
#include "render/offscreen_context.h"
#include "render/png_writer.h"
#include "render/render_options.h"
#include "render/renderer.h"
#include "settings/options_state.h"
#include "shell/batch_html.h"
#include "shell/batch_record.h"
#include "shell/picture_to_png.h"
#include "views/shared_renderer.h"
#include "world/dialogs.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"
#include "world/texts.h"

namespace zelmor {

namespace {

constexpr std::string_view kUsage =
    "usage: zelmor --dump FILE\n"
    "       zelmor --convert IN OUT\n"
    "       zelmor --export-pov IN OUT.pov [--animation A [--fps N]]\n"
    "       zelmor --export-mesh IN OUT.glsm\n"
    "       zelmor --export-gltf IN OUT.glb|OUT.gltf\n"
    "       zelmor --export-html IN OUT.html [--animation A]\n"
    "       zelmor --render IN OUT.png [--size WxH] [--animation A --frame F]\n"
    "       zelmor --record IN OUT [--size WxH] [--fps N] [--animation A] [--codec NAME]\n"
    "       zelmor [FILE]     (the editor)\n";

// A message box text as one line: runs of line breaks become one space.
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

// No one answers in a batch run: messages go to the error stream, every question is cancelled.
class BatchDialogs : public SilentDialogs {
 public:
  explicit BatchDialogs(std::ostream& err) : err_(err) {}

  void Message(const std::string& text) override { err_ << "zelmor: " << OneLine(text) << '\n'; }

 private:
  std::ostream& err_;
};

// The texts a batch run may show, in the default language (no language file is read).
MapTexts BatchTexts() {
  return MapTexts({{"Divers\\IDontFindTheFile", "Je ne trouve pas le fichier"},
                   {"Divers\\MustBeInSameDir",
                    "Le fichier doit se trouver dans le même dossier que le monde."}});
}

// "0.9 - " and the executable's date, as the editor writes it into world files.
std::string VersionText() {
  std::string text = "0.9";
  struct stat info {};
  if (::stat("/proc/self/exe", &info) != 0) return text;
  std::tm local{};
  if (!localtime_r(&info.st_mtime, &local)) return text;
  char date[32];
  if (std::strftime(date, sizeof date, "%d/%m/%Y", &local) == 0) return text;
  return text + " - " + date;
}

// The editor's scene, its animations and what reading and writing worlds needs, without
// windows.
struct BatchSession {
  explicit BatchSession(std::ostream& err) : dialogs(err) {}

  // As the open command: a ".anm" file brings its animations, and the world shows the first
  // frame of the first animation.
  void Open(const std::filesystem::path& file) {
    animations = std::make_unique<WorldFileAnimations>(model, classes, file.string());
    OuvreMonde(scene.World(), file, context, animations.get());
    if (IsAnimationFile(file) && model.Count() > 0) model.GoToFrame(0, 0);
  }

  AnimationsDumper DumpAnimations() const {
    return [this](JsonWriter& out) { AnimationsToJson(model, out); };
  }

  MainScene scene;
  const ClassRegistry classes = EditorClasses();
  BatchDialogs dialogs;
  const MapTexts texts = BatchTexts();
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr, VersionText()};
  TObjAnimations model{scene.World()};  // silent: no sound output
  std::unique_ptr<WorldFileAnimations> animations;
};

using Arguments = std::vector<std::string>;

int Dump(const Arguments& args, std::ostream& out, std::ostream&, std::ostream& notes) {
  BatchSession session(notes);
  session.Open(args[0]);
  out << WorldToJson(session.scene.World(), session.DumpAnimations()) << '\n';
  out.flush();
  if (!out) throw FileError("standard output", "cannot be written");
  return 0;
}

int Convert(const Arguments& args, std::ostream&, std::ostream&, std::ostream& notes) {
  BatchSession session(notes);
  session.Open(args[0]);
  EnregistreFichier(session.scene.World(), session.animations.get(), args[1], session.context);
  return 0;
}

// The views' background colour as the user's options give it (blue without options).
std::uint32_t BackgroundFromOptions(std::ostream& err) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path config = xdg && *xdg ? std::filesystem::path(xdg)
                                 : home      ? std::filesystem::path(home) / ".config"
                                             : std::filesystem::path();
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  LoadedOptions options = LoadOptions(config / "zelmor", program, program / "Fichiers");
  if (!options.Message.empty()) err << "zelmor: " << OneLine(options.Message) << '\n';
  return options.State.BackgroundColor;
}

int ExportPov(const Arguments& args, std::ostream&, std::ostream& err, std::ostream& notes) {
  int fps = 25;
  std::string animation;
  bool fpsGiven = false;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    const bool valued = i + 1 < args.size();
    if (valued && args[i] == "--animation" && animation.empty()) {
      animation = args[i + 1];
      continue;
    }
    if (valued && args[i] == "--fps" && !fpsGiven) {
      fpsGiven = true;
      if (ParseWholeNumber(args[i + 1], 1, 240, fps)) continue;
      err << "zelmor: " << BadValue(args[i], args[i + 1], "a whole number from 1 to 240 is needed")
          << '\n';
    }
    err << kUsage;
    return 2;
  }
  if (fpsGiven && animation.empty()) {
    err << kUsage;
    return 2;
  }
  BatchSession session(notes);
  session.Open(args[0]);
  if (!animation.empty()) {
    // The animation as povray renders it from OUT.ini, frame by frame.
    TObjAnimations& model = session.model;
    auto found = std::find_if(model.Animations.begin(), model.Animations.end(),
                              [&](const TObjAnimation& a) { return a.Nom == animation; });
    if (found == model.Animations.end())
      throw FileError(args[0], "has no animation named \"" + animation + "\"");
    ExportePOVAnimation(model, static_cast<int>(found - model.Animations.begin()),
                        session.scene.World(), session.scene.GLCamera_Perspective(),
                        session.scene.GLLightSource1(), args[1], BackgroundFromOptions(notes), fps,
                        args[0]);
    return 0;
  }
  // A fresh scene: the perspective camera and its light stand where they do at start; the
  // background is the options' colour, as --render and the editor's views draw it.
  ExportePOV(session.scene.World(), session.scene.GLCamera_Perspective(),
             session.scene.GLLightSource1(), args[1], BackgroundFromOptions(notes));
  return 0;
}

int ExportMesh(const Arguments& args, std::ostream&, std::ostream&, std::ostream& notes) {
  BatchSession session(notes);
  session.Open(args[0]);
  // The export builds its materials in a library of its own; the .gll goes beside the mesh.
  ExporteMaillage(session.scene.World(), args[1]);
  return 0;
}

int ExportGltf(const Arguments& args, std::ostream&, std::ostream&, std::ostream& notes) {
  BatchSession session(notes);
  session.Open(args[0]);
  // The perspective camera and its light as at start, as for the scene export.
  GltfScene scene{&session.scene.World(),
                  &session.scene.GLCamera_Perspective(),
                  &session.scene.GLLightSource1(),
                  {},
                  QtPictureToPng,
                  {}};
  scene.animations = SampleAnimations(session.model, scene.warnings);
  for (const std::string& warning : ExporteGltf(scene, args[1]))
    notes << "zelmor: warning: " << warning << '\n';
  return 0;
}

int Render(const Arguments& args, std::ostream&, std::ostream& err, std::ostream& notes) {
  int width = 640, height = 480, frame = -1;
  std::string animation;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    const bool valued = i + 1 < args.size();
    if (valued && args[i] == "--size") {
      if (ParseFrameSize(args[i + 1], width, height)) continue;
      err << "zelmor: "
          << BadValue(args[i], args[i + 1], "the size must be WxH, each from 1 to 8192") << '\n';
    } else if (valued && args[i] == "--animation") {
      animation = args[i + 1];
      continue;
    } else if (valued && args[i] == "--frame") {
      if (ParseWholeNumber(args[i + 1], 0, 999999, frame)) continue;
      err << "zelmor: "
          << BadValue(args[i], args[i + 1], "a frame number from 0 to 999999 is needed") << '\n';
    }
    err << kUsage;
    return 2;
  }
  if (animation.empty() != (frame < 0)) {
    err << kUsage;
    return 2;
  }
  BatchSession session(notes);
  session.Open(args[0]);
  if (!animation.empty()) {
    TObjAnimations& model = session.model;
    auto found = std::find_if(model.Animations.begin(), model.Animations.end(),
                              [&](const TObjAnimation& a) { return a.Nom == animation; });
    if (found == model.Animations.end())
      throw FileError(args[0], "has no animation named \"" + animation + "\"");
    if (static_cast<std::size_t>(frame) >= found->Frames.size())
      throw FileError(args[0],
                      "animation \"" + animation + "\" has no frame " + std::to_string(frame));
    model.GoToFrame(static_cast<int>(found - model.Animations.begin()), frame);
  }
  RenderOptions options;
  options.backgroundColor = BackgroundFromOptions(notes);
  options.fog = true;  // as the perspective view draws
  options.lights = CollectLights(session.scene.Root());
  // The context outlives the renderer made in it.
  OffscreenContext context(width, height);
  QtImageLoader pictures;
  std::vector<std::uint8_t> pixels;
  {
    Renderer renderer(&pictures);
    pixels = context.RenderToImage(renderer, session.scene.Root(),
                                   session.scene.GLCamera_Perspective(), options);
  }
  WritePng(args[1], width, height, pixels);
  return 0;
}

int Record(const Arguments& args, std::ostream&, std::ostream& err, std::ostream& notes) {
  RecordCall call;
  CallProblem problem;
  if (!ParseRecordCall(args, call, problem)) {
    if (!problem.message.empty()) err << "zelmor: " << problem.message << '\n';
    if (problem.usage) err << kUsage;
    return 2;
  }
  BatchSession session(notes);
  session.Open(call.in);
  RenderOptions options;
  options.backgroundColor = BackgroundFromOptions(notes);
  options.fog = true;  // as the perspective view draws
  options.lights = CollectLights(session.scene.Root());
  RecordAnimation(call, session.model, session.scene.Root(), session.scene.GLCamera_Perspective(),
                  options, err);
  return 0;
}

struct Command {
  std::string_view option;
  std::size_t minArguments, maxArguments;
  // out, err, and the notes of a run that goes on (a missing picture, a missing model).
  int (*run)(const Arguments&, std::ostream&, std::ostream&, std::ostream&);
};

constexpr Command kCommands[] = {
    {"--dump", 1, 1, Dump},
    {"--convert", 2, 2, Convert},
    {"--export-pov", 2, 6, ExportPov},
    {"--export-mesh", 2, 2, ExportMesh},
    {"--export-gltf", 2, 2, ExportGltf},
    {"--export-html", 2, 4, ExportHtmlCall},
    {"--render", 2, 8, Render},
    {"--record", 2, 10, Record},
};

const Command* FindCommand(std::string_view option) {
  for (const Command& c : kCommands)
    if (c.option == option) return &c;
  return nullptr;
}

}  // namespace

bool IsBatchCall(int argc, const char* const* argv) {
  return argc >= 2 && FindCommand(argv[1]) != nullptr;
}

bool HasUnknownOption(int argc, const char* const* argv) {
  // A file to open comes as a path; a file manager hands over absolute ones, and "./-x.bjt"
  // names a file that starts with a dash.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-') return true;
  return false;
}

std::string_view Usage() {
  return kUsage;
}

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Command* command = args.empty() ? nullptr : FindCommand(args[0]);
  const Arguments operands(args.empty() ? args.end() : args.begin() + 1, args.end());
  bool emptyOperand = false;
  for (const auto& a : operands) emptyOperand = emptyOperand || a.empty();
  if (!command || operands.size() < command->minArguments ||
      operands.size() > command->maxArguments || emptyOperand) {
    err << kUsage;
    return 2;
  }
  // Notes are told once the call has ended without an error: a failed call says one line,
  // the error's.
  std::ostringstream notes;
  try {
    const int status = command->run(operands, out, err, notes);
    err << notes.str();
    return status;
  } catch (const FileError& e) {
    err << "zelmor: " << OneLine(e.what()) << '\n';
  } catch (const std::exception& e) {
    // Errors that carry no file name are told with the input file's.
    err << "zelmor: " << operands[0] << ": " << OneLine(e.what()) << '\n';
  }
  return 1;
}

}  // namespace zelmor
