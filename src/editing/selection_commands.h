#pragma once

namespace zelmor {

class EditorSession;
class TGLBaseSceneObject;
class TGLCamera;

// The object a click at a viewer pixel hits, climbed to the editing context: a click on any part
// of a group gives the group, a click outside the context or on a fixed object gives none.
TGLBaseSceneObject* ObjectUnderClick(EditorSession& session, const TGLCamera& camera, int x, int y,
                                     int width, int height);
// Climbs a picked object to the direct child of the editing context (none outside it).
TGLBaseSceneObject* ClimbToContext(EditorSession& session, TGLBaseSceneObject* picked);

// A left click without motion: without Shift the object becomes the only selected one (none
// empties the selection); with Shift it toggles in or out, and empty space empties.
void SelectionneClic(EditorSession& session, TGLBaseSceneObject* object, bool shift);

// Nothing is selected any more.
void SelectNothing(EditorSession& session);

// The object chooser's choice: the object becomes the only selected one.
void ChooseObject(EditorSession& session, TGLBaseSceneObject* object);

}  // namespace zelmor
