#include "editing/export_commands.h"
#include "editing/session_writes.h"

#include <functional>

#include "animation/gltf_sampling.h"
#include "base/file_error.h"
#include "editing/busy_guard.h"
#include "editing/editor_session.h"
#include "persistence/gltf_export.h"
#include "persistence/mesh_export.h"
#include "persistence/pov_export.h"
#include "persistence/world_files.h"
#include "settings/language_texts.h"
#include "world/dialogs.h"
#include "world/file_to_write.h"

namespace zelmor {

namespace {

void Export(EditorSession& session, Dialogs& dialogs, ReadProgress* progress, const char* key,
            const std::string& filter, const char* extension,
            const std::function<void(const std::filesystem::path&)>& write) {
  Write(session).Selected().Clear();
  FileDialogRequest request;
  request.title = StripAmpersands(session.Text().TextAtPath(key));
  request.filter = filter;
  request.defaultExtension = extension;
  request.initialFolder =
      session.TutorialDataFolder.empty() ? session.Options.FilesFolder : session.TutorialDataFolder;
  const auto file = FileToWrite(dialogs, session.Text(), request);
  if (!file) return;
  BusyGuard busy(session);
  if (progress) progress->Show(request.title, 0);
  try {
    write(*file);
  } catch (const FileError& error) {
    if (progress) progress->Close();
    dialogs.Message(error.what());
    return;
  }
  if (progress) progress->Close();
  session.Options.FilesFolder = file->parent_path();
}

}  // namespace

void ExportPovCommand(EditorSession& session, Dialogs& dialogs, ReadProgress* progress) {
  Export(session, dialogs, progress, "Hints\\ExportAsPOV", "POV-Ray scenes (*.pov)|*.pov", ".pov",
         [&](const std::filesystem::path& file) {
           MainScene& scene = Write(session).Scene();
           ExportePOV(Write(session).World(), scene.GLCamera_Perspective(), scene.GLLightSource1(),
                      file, session.Options.BackgroundColor);
         });
}

void ExportMeshCommand(EditorSession& session, Dialogs& dialogs, ReadProgress* progress) {
  // The export's materials go to a library of its own: the models of the world keep theirs.
  Export(session, dialogs, progress, "Hints\\ExportAsMesh", "GLScene meshes (*.glsm)|*.glsm",
         ".glsm",
         [&](const std::filesystem::path& file) { ExporteMaillage(Write(session).World(), file); });
}

void ExportGltfCommand(EditorSession& session, Dialogs& dialogs, const PictureToPng& toPng,
                       ReadProgress* progress) {
  std::vector<std::string> warnings;
  Export(
      session, dialogs, progress, "Hints\\ExportAsGltf", "glTF 2.0 (*.glb;*.gltf)|*.glb;*.gltf",
      ".glb", [&](const std::filesystem::path& file) {
        MainScene& scene = Write(session).Scene();
        GltfScene gltf{
            &scene.World(), &scene.GLCamera_Perspective(), &scene.GLLightSource1(), {}, toPng, {}};
        gltf.animations = SampleAnimations(Write(session).Animations(), gltf.warnings);
        warnings = ExporteGltf(gltf, file);
      });
  if (warnings.empty()) return;
  std::string text = session.Text().TextAtPath("Divers\\ExportLeftOut");
  for (const std::string& warning : warnings) text += "\r" + warning;
  dialogs.Message(text);
}

void ExportVrmlCommand(Dialogs& dialogs) {
  dialogs.Message("pas fait");
}

}  // namespace zelmor
