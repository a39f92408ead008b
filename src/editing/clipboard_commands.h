#pragma once

#include <vector>

#include "scene/scene_object.h"

namespace zelmor {

class Dialogs;
class EditorSession;
class TGLBaseSceneObject;

// The editor's own clipboard: records of the component stream, each a 32-bit little-endian
// length and the object with its descendants.

// Writes the object (with ShowAxes as it stands) as the next record; `first` empties the
// clipboard before. The clipboard counts as full afterwards.
void CopieObjet(EditorSession& session, const TGLBaseSceneObject& object, bool first);

// LitObjet for every record: the objects re-created outside the world, their models loaded (from
// the folder of the world's model of that file, else the world's folder, else the files
// folder). A record that cannot be read is told and ends the reading.
std::vector<ObjectPtr> LitObjets(EditorSession& session, Dialogs& dialogs);

// Copy: the selected objects, in selection order, without their selection marks.
void CopySelection(EditorSession& session);
// Paste: every record re-created as a last child of the editing context with names unique in
// the world, the pasted objects selected (the first one the main object); one undo step. Does
// nothing when the clipboard is empty. A record that cannot be read is told; the objects
// pasted before it stay.
void Paste(EditorSession& session, Dialogs& dialogs);

}  // namespace zelmor
