#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "persistence/gltf_pictures.h"

namespace zelmor {

class Dialogs;
class EditorSession;
class ReadProgress;
class TObjAnimations;

// The export items of the save menu. An export is no undo step and leaves the modified state as
// it is; a file that cannot be written is told and an older file of that name stays intact.

// mnEnregistrerPOV: the world as a POV-Ray scene, after a save dialog. A world with animations
// first asks which one to export (with its .ini, at 25 pictures per second), or none for the
// still scene; Cancel exports nothing.
void ExportPovCommand(EditorSession& session, Dialogs& dialogs, ReadProgress* progress = nullptr);
// mnEnregistrerMesh: the world's primitives as a .glsm mesh and its .gll material library.
void ExportMeshCommand(EditorSession& session, Dialogs& dialogs, ReadProgress* progress = nullptr);
// mnExportGltf: the world, its animations, the perspective camera and its light as glTF 2.0
// (.glb, or .gltf with its buffer and pictures beside it), after a save dialog. `toPng` converts
// the pictures that are neither PNG nor JPEG. What the file could not say is told afterwards.
void ExportGltfCommand(EditorSession& session, Dialogs& dialogs, const PictureToPng& toPng,
                       ReadProgress* progress = nullptr);
// mnExportHtml: the world and its animations as one web page that plays them, after a save
// dialog; the page opens on the perspective view and its words are in the editor's language.
void ExportHtmlCommand(EditorSession& session, Dialogs& dialogs, const PictureToPng& toPng,
                       ReadProgress* progress = nullptr);
// The exports themselves, to a file already chosen (the items above after their dialogs, and the
// batch calls). Each throws FileError and leaves an older file of that name intact.

// The still scene (`animation` -1) with the perspective camera and its light, or animation
// `animation` with its .ini at `fps` pictures per second; errors about the animation name
// `source`. The background is the options' colour.
void ExportPovTo(EditorSession& session, const std::filesystem::path& file, int animation = -1,
                 int fps = 25, const std::string& source = {});
void ExportMeshTo(EditorSession& session, const std::filesystem::path& file);
// Returns what the file could not say.
std::vector<std::string> ExportGltfTo(EditorSession& session, const std::filesystem::path& file,
                                      const PictureToPng& toPng);
// The page titled `title` that starts on the animation named `firstAnimation` (the first when
// empty or unknown), in the session's language; returns what the page could not say.
std::vector<std::string> ExportHtmlTo(EditorSession& session, const std::filesystem::path& file,
                                      const PictureToPng& toPng, const std::string& title,
                                      const std::string& firstAnimation);

// Hands the player to `run`, which may play the animations silently over full frames (a
// recording films them that way); afterwards the world and the player stand as they were.
void RunPlayer(EditorSession& session, const std::function<void(TObjAnimations&)>& run);

// mnEnregistrerVRML: this export is not done; the item says so and changes nothing.
void ExportVrmlCommand(Dialogs& dialogs);

}  // namespace zelmor
