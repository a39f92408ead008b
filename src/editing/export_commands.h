#pragma once

namespace zelmor {

class Dialogs;
class EditorSession;
class ReadProgress;

// The export items of the save menu. An export is no undo step and leaves the modified state as
// it is; a file that cannot be written is told and an older file of that name stays intact.

// mnEnregistrerPOV: the world as a POV-Ray scene, after a save dialog. A world with animations
// first asks which one to export (with its .ini, at 25 pictures per second), or none for the
// still scene; Cancel exports nothing.
void ExportPovCommand(EditorSession& session, Dialogs& dialogs, ReadProgress* progress = nullptr);
// mnEnregistrerMesh: the world's primitives as a .glsm mesh and its .gll material library.
void ExportMeshCommand(EditorSession& session, Dialogs& dialogs, ReadProgress* progress = nullptr);
// mnEnregistrerVRML: this export is not done; the item says so and changes nothing.
void ExportVrmlCommand(Dialogs& dialogs);

}  // namespace zelmor
