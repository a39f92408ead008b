/*
 * Runs the export commands. Export asks for a file, then runs the writer under a busy guard and
 * progress window; a FileError is told, and the files folder is remembered only on success. The
 * *To functions do the writing for POV-Ray, mesh, glTF and HTML. glTF and HTML also sample the
 * animations and return lines the format could not express, which TellLeftOut shows once the
 * export ends.
 */
#include "editing/export_commands.h"
#include "editing/session_writes.h"

#include <functional>
#include <optional>
#include <vector>

#include "animation/gltf_sampling.h"
#include "animation/player_snapshot.h"
#include "animation/pov_animation.h"
#include "base/file_error.h"
#include "editing/busy_guard.h"
#include "editing/editor_session.h"
#include "persistence/gltf_export.h"
#include "persistence/html_export.h"
#include "persistence/mesh_export.h"
#include "persistence/pov_export.h"
#include "persistence/world_files.h"
#include "settings/language_texts.h"
#include "web_viewer.h"
#include "world/dialogs.h"
#include "world/file_to_write.h"

namespace zelmor {

namespace {

void Export(EditorSession& session, Dialogs& dialogs, ReadProgress* progress, const char* key,
            const std::string& filter, const char* extension,
            const std::function<void(const std::filesystem::path&)>& write) {
  // The selection is cleared before the dialog opens, even if the user then cancels.
  Write(session).Selected().Clear();
  FileDialogRequest request;
  request.title = StripAmpersands(session.Text().TextAtPath(key));
  request.filter = filter;
  request.defaultExtension = extension;
  // During a tutorial the dialog starts in its data folder; otherwise in the last files folder.
  request.initialFolder =
      session.TutorialDataFolder.empty() ? session.Options.FilesFolder : session.TutorialDataFolder;
  const auto file = FileToWrite(dialogs, session.Text(), request);
  if (!file) return;
  BusyGuard busy(session);
  // Progress is closed on both paths, the error path before the message, so the message is not
  // shown under an open progress window.
  if (progress) progress->Show(request.title, 0);
  try {
    write(*file);
  } catch (const FileError& error) {
    if (progress) progress->Close();
    dialogs.Message(error.what());
    return;
  }
  if (progress) progress->Close();
  // Reached only after a successful write, so a cancelled or failed export leaves the files folder
  // as it was.
  session.Options.FilesFolder = file->parent_path();
}

// What the written file could not say, one line each after the export's own words.
void TellLeftOut(EditorSession& session, Dialogs& dialogs, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string text = session.Text().TextAtPath("Divers\\ExportLeftOut");
  // Lines are joined with carriage returns after the localized heading. With no lines, nothing is
  // shown.
  for (const std::string& line : lines) text += "\r" + line;
  dialogs.Message(text);
}

}  // namespace

void ExportPovTo(EditorSession& session, const std::filesystem::path& file, int animation, int fps,
                 const std::string& source) {
  MainScene& scene = Write(session).Scene();
  // A negative index means the still scene; any other value exports that animation.
  if (animation < 0) {
    ExportePOV(scene.World(), scene.GLCamera_Perspective(), scene.GLLightSource1(), file,
               session.Options.BackgroundColor);
    return;
  }
  // The animation for POV-Ray, played silently through the player; the world and the player are
  // put back as they stood, so the export changes nothing the user sees.
  TObjAnimations& model = Write(session).Animations();
  PlayerSnapshot saved(model);
  ExportePOVAnimation(model, animation, scene.World(), scene.GLCamera_Perspective(),
                      scene.GLLightSource1(), file, session.Options.BackgroundColor, fps,
                      source.empty() ? file.string() : source);
}

void ExportMeshTo(EditorSession& session, const std::filesystem::path& file) {
  // The export's materials go to a library of its own: the models of the world keep theirs.
  ExporteMaillage(Write(session).World(), file);
}

std::vector<std::string> ExportGltfTo(EditorSession& session, const std::filesystem::path& file,
                                      const PictureToPng& toPng) {
  MainScene& scene = Write(session).Scene();
  // The two empty members take the sampled animations and the warnings that SampleAnimations
  // appends to.
  GltfScene gltf{
      &scene.World(), &scene.GLCamera_Perspective(), &scene.GLLightSource1(), {}, toPng, {}};
  gltf.animations = SampleAnimations(Write(session).Animations(), gltf.warnings);
  return ExporteGltf(gltf, file);
}

std::vector<std::string> ExportHtmlTo(EditorSession& session, const std::filesystem::path& file,
                                      const PictureToPng& toPng, const std::string& title,
                                      const std::string& firstAnimation) {
  MainScene& scene = Write(session).Scene();
  HtmlWorld world{
      {&scene.World(), nullptr, nullptr, {}, toPng, {}},
      ViewOfCamera(scene.GLCamera_Perspective(), scene.Root(), session.Options.BackgroundColor),
      title,
      &session.Text(),
      firstAnimation,
      WebViewerScript(),
      WebViewerStyle()};
  world.scene.animations = SampleAnimations(Write(session).Animations(), world.scene.warnings);
  return ExporteHtml(world, file);
}

void RunPlayer(EditorSession& session, const std::function<void(TObjAnimations&)>& run) {
  TObjAnimations& model = Write(session).Animations();
  // The snapshot lives across run, as in ExportPovTo, so what the player does during run is put
  // back as it stood.
  PlayerSnapshot saved(model);
  run(model);
}

void ExportPovCommand(EditorSession& session, Dialogs& dialogs, ReadProgress* progress) {
  // With animations, one of them may be exported for POV-Ray instead of the still scene.
  int animation = -1;
  const TObjAnimations& model = session.Animations();
  if (model.Count() > 0) {
    NextAnimationRequest request;
    request.caption = session.Text().TextAtPath("Hints\\PovAnimation");
    // Entry 0 of the list is the still scene, so the animation names are shifted by one.
    request.names.push_back(session.Text().TextAtPath("Hints\\PovStillScene"));
    for (const TObjAnimation& a : model.Animations) request.names.push_back(a.Nom);
    request.okText = session.Text().TextAtPath("Hints\\OK");
    request.cancelText = session.Text().TextAtPath("Hints\\Cancel");
    request.selected = 0;
    const std::optional<int> chosen = dialogs.NextAnimation(request);
    // A cancel or an out-of-range answer ends the command. Example: with 3 animations, choosing 2
    // gives animation index 1, and 0 gives -1, the still scene.
    if (!chosen || *chosen < 0 || *chosen > model.Count()) return;
    animation = *chosen - 1;
  }
  Export(session, dialogs, progress, "Hints\\ExportAsPOV", "POV-Ray scenes (*.pov)|*.pov", ".pov",
         [&](const std::filesystem::path& file) { ExportPovTo(session, file, animation); });
}

void ExportMeshCommand(EditorSession& session, Dialogs& dialogs, ReadProgress* progress) {
  Export(session, dialogs, progress, "Hints\\ExportAsMesh", "GLScene meshes (*.glsm)|*.glsm",
         ".glsm", [&](const std::filesystem::path& file) { ExportMeshTo(session, file); });
}

void ExportGltfCommand(EditorSession& session, Dialogs& dialogs, const PictureToPng& toPng,
                       ReadProgress* progress) {
  std::vector<std::string> warnings;
  Export(session, dialogs, progress, "Hints\\ExportAsGltf", "glTF 2.0 (*.glb;*.gltf)|*.glb;*.gltf",
         ".glb",
         [&](const std::filesystem::path& file) { warnings = ExportGltfTo(session, file, toPng); });
  TellLeftOut(session, dialogs, warnings);
}

void ExportHtmlCommand(EditorSession& session, Dialogs& dialogs, const PictureToPng& toPng,
                       ReadProgress* progress) {
  std::vector<std::string> warnings;
  const TObjAnimations& model = session.Animations();
  // An invalid current animation gives an empty name for the page's first animation.
  const std::string shown = model.ValidAnimation(model.Current)
                                ? model.Animations[static_cast<std::size_t>(model.Current)].Nom
                                : std::string();
  // An unsaved world is titled with the localized Title text; otherwise with the file name without
  // its extension.
  const std::string title = session.CurrentFile.empty() ? session.Text().TextAtPath("Title")
                                                        : session.CurrentFile.stem().string();
  Export(session, dialogs, progress, "Hints\\ExportAsHtml",
         FilterText(session.Text(), "Page\\Pages", "*.html"), ".html",
         [&](const std::filesystem::path& file) {
           warnings = ExportHtmlTo(session, file, toPng, title, shown);
         });
  TellLeftOut(session, dialogs, warnings);
}

void ExportVrmlCommand(Dialogs& dialogs) {
  dialogs.Message("pas fait");
}

}  // namespace zelmor
