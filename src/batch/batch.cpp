#include "batch/batch.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string_view>

#include "animation/animations_json.h"
#include "animation/obj_animations.h"
#include "base/file_error.h"
#include "batch/batch_record.h"
#include "batch/batch_session.h"
#include "batch/batch_version.h"
#include "editing/animation_commands.h"
#include "editing/export_commands.h"
#include "editing/file_commands.h"
#include "persistence/world_json.h"
#include "render/offscreen_context.h"
#include "render/png_writer.h"
#include "render/render_options.h"
#include "render/renderer.h"
#include "world/main_scene.h"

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
    "       zelmor --help | --version\n"
    "       zelmor [FILE]     (the editor)\n";

using Arguments = std::vector<std::string>;

// What one call works with: its operands, the streams, and the notes of a run that goes on (a
// missing picture, a missing model), told once the call has ended well.
struct Call {
  const Arguments& args;
  std::ostream& out;
  std::ostream& err;
  std::ostream& notes;
  const BatchEnvironment& environment;
};

// The animation of that name; a FileError naming the input file when there is none.
int AnimationNamed(const EditorSession& session, const std::string& name, const std::string& in) {
  const auto& animations = session.Animations().Animations;
  auto found = std::find_if(animations.begin(), animations.end(),
                            [&](const TObjAnimation& a) { return a.Nom == name; });
  if (found == animations.end()) throw FileError(in, "has no animation named \"" + name + "\"");
  return static_cast<int>(found - animations.begin());
}

// The perspective view's drawing: the options' background, fog, the world's lights.
RenderOptions PerspectiveOptions(const EditorSession& session) {
  RenderOptions options;
  options.backgroundColor = session.Options.BackgroundColor;
  options.fog = true;
  options.lights = CollectLights(session.Scene().Root());
  return options;
}

int Help(const Call& call) {
  call.out << kUsage;
  return 0;
}

int Version(const Call& call) {
  call.out << "zelmor " << VersionName() << '\n';
  return 0;
}

int Dump(const Call& call) {
  BatchSession batch(call.environment, call.notes);
  batch.Open(call.args[0]);
  const EditorSession& session = batch.Session();
  call.out << WorldToJson(session.World(), [&session](JsonWriter& out) {
    AnimationsToJson(session.Animations(), out);
  }) << '\n';
  call.out.flush();
  if (!call.out) throw FileError("standard output", "cannot be written");
  return 0;
}

int Convert(const Call& call) {
  BatchSession batch(call.environment, call.notes);
  batch.Open(call.args[0]);
  WriteWorldFile(batch.Session(), batch.Messages(), call.args[1]);
  return 0;
}

int ExportPov(const Call& call) {
  const Arguments& args = call.args;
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
      call.err << "zelmor: "
               << BadValue(args[i], args[i + 1], "a whole number from 1 to 240 is needed") << '\n';
    }
    call.err << kUsage;
    return 2;
  }
  if (fpsGiven && animation.empty()) {
    call.err << kUsage;
    return 2;
  }
  BatchSession batch(call.environment, call.notes);
  batch.Open(args[0]);
  // A fresh session: the perspective camera and its light stand where they do at start; the
  // background is the options' colour, as --render and the editor's views draw it. With an
  // animation, the scene that povray renders from OUT.ini frame by frame.
  const int index = animation.empty() ? -1 : AnimationNamed(batch.Session(), animation, args[0]);
  ExportPovTo(batch.Session(), args[1], index, fps, args[0]);
  return 0;
}

int ExportMesh(const Call& call) {
  BatchSession batch(call.environment, call.notes);
  batch.Open(call.args[0]);
  // The export builds its materials in a library of its own; the .gll goes beside the mesh.
  ExportMeshTo(batch.Session(), call.args[1]);
  return 0;
}

int ExportGltf(const Call& call) {
  BatchSession batch(call.environment, call.notes);
  batch.Open(call.args[0]);
  // The perspective camera and its light as at start, as for the scene export.
  for (const std::string& warning :
       ExportGltfTo(batch.Session(), call.args[1], call.environment.ToPng))
    call.notes << "zelmor: warning: " << warning << '\n';
  return 0;
}

int ExportHtml(const Call& call) {
  const Arguments& args = call.args;
  std::string animation;
  if (args.size() == 4 && args[2] == "--animation") {
    animation = args[3];
  } else if (args.size() != 2) {
    call.err << kUsage;
    return 2;
  }
  BatchSession batch(call.environment, call.notes);
  batch.Open(args[0]);
  if (!animation.empty()) AnimationNamed(batch.Session(), animation, args[0]);
  // The page is named after the world's file and opens on the perspective view as at start.
  for (const std::string& warning :
       ExportHtmlTo(batch.Session(), args[1], call.environment.ToPng,
                    std::filesystem::path(args[0]).stem().string(), animation))
    call.notes << "zelmor: warning: " << warning << '\n';
  return 0;
}

int Render(const Call& call) {
  const Arguments& args = call.args;
  int width = 640, height = 480, frame = -1;
  std::string animation;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    const bool valued = i + 1 < args.size();
    if (valued && args[i] == "--size") {
      if (ParseFrameSize(args[i + 1], width, height)) continue;
      call.err << "zelmor: "
               << BadValue(args[i], args[i + 1], "the size must be WxH, each from 1 to 8192")
               << '\n';
    } else if (valued && args[i] == "--animation") {
      animation = args[i + 1];
      continue;
    } else if (valued && args[i] == "--frame") {
      if (ParseWholeNumber(args[i + 1], 0, 999999, frame)) continue;
      call.err << "zelmor: "
               << BadValue(args[i], args[i + 1], "a frame number from 0 to 999999 is needed")
               << '\n';
    }
    call.err << kUsage;
    return 2;
  }
  if (animation.empty() != (frame < 0)) {
    call.err << kUsage;
    return 2;
  }
  BatchSession batch(call.environment, call.notes);
  batch.Open(args[0]);
  EditorSession& session = batch.Session();
  if (!animation.empty()) {
    const int index = AnimationNamed(session, animation, args[0]);
    if (static_cast<std::size_t>(frame) >=
        session.Animations().Animations[static_cast<std::size_t>(index)].Frames.size())
      throw FileError(args[0],
                      "animation \"" + animation + "\" has no frame " + std::to_string(frame));
    // As the animation window shows a frame picked in its tree.
    SelectionneNoeud(session, {index, frame}, false);
  }
  const RenderOptions options = PerspectiveOptions(session);
  // The context outlives the renderer made in it.
  OffscreenContext context(width, height);
  std::vector<std::uint8_t> pixels;
  {
    Renderer renderer(call.environment.Pictures);
    pixels = context.RenderToImage(renderer, session.Scene().Root(),
                                   session.Scene().GLCamera_Perspective(), options);
  }
  WritePng(args[1], width, height, pixels);
  return 0;
}

int Record(const Call& call) {
  RecordCall record;
  CallProblem problem;
  if (!ParseRecordCall(call.args, record, problem)) {
    if (!problem.message.empty()) call.err << "zelmor: " << problem.message << '\n';
    if (problem.usage) call.err << kUsage;
    return 2;
  }
  BatchSession batch(call.environment, call.notes);
  batch.Open(record.in);
  EditorSession& session = batch.Session();
  const RenderOptions options = PerspectiveOptions(session);
  RunPlayer(session, [&](TObjAnimations& player) {
    RecordAnimation(record, player, session.Scene().Root(), session.Scene().GLCamera_Perspective(),
                    options, call.environment.Pictures, call.err);
  });
  return 0;
}

// One row per call: its option, how many operands it takes, and what runs it.
struct Command {
  std::string_view option;
  std::size_t minArguments, maxArguments;
  int (*run)(const Call&);
};

constexpr Command kCommands[] = {
    {"--dump", 1, 1, Dump},
    {"--convert", 2, 2, Convert},
    {"--export-pov", 2, 6, ExportPov},
    {"--export-mesh", 2, 2, ExportMesh},
    {"--export-gltf", 2, 2, ExportGltf},
    {"--export-html", 2, 4, ExportHtml},
    {"--render", 2, 8, Render},
    {"--record", 2, 10, Record},
    {"--help", 0, 0, Help},
    {"--version", 0, 0, Version},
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

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const BatchEnvironment& environment) {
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
    const int status = command->run(Call{operands, out, err, notes, environment});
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
