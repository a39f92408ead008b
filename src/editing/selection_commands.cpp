/*
 * Turns viewer clicks and chooser picks into selection changes. ObjectUnderClick picks at a pixel
 * and hands the hit to ClimbToContext. ClimbToContext reduces the hit to the direct child of the
 * current group, or to none. SelectionneClic and ChooseObject then apply the result to the
 * session's Selection, reached through Write(session).
 */
#include "editing/selection_commands.h"
#include "editing/session_writes.h"

#include "editing/editor_session.h"
#include "scene/camera.h"
#include "scene/picking.h"

namespace zelmor {

TGLBaseSceneObject* ClimbToContext(EditorSession& session, TGLBaseSceneObject* obj) {
  EditingState& state = Write(session).State();
  // The current group itself, a fixed object and null give none before any climbing.
  if (!obj || obj == state.GroupeCourant() || state.IsFixed(*obj)) return nullptr;
  // The loop condition is tested before the world check, so when the current group is the world, a
  // direct child of the world stops the loop and is returned. Example: picking a leaf L inside
  // group G, where G sits in context C, climbs L to G and returns G.
  while (obj && obj->Parent() != state.GroupeCourant()) {
    TGLBaseSceneObject* parent = obj->Parent();
    if (!parent || parent == state.World()) return nullptr;
    obj = parent;
  }
  return obj;
}

TGLBaseSceneObject* ObjectUnderClick(EditorSession& session, const TGLCamera& camera, int x, int y,
                                     int width, int height) {
  // The session's fixed objects are passed to the pick as its ignore list.
  std::vector<const TGLBaseSceneObject*> ignored;
  for (const TGLBaseSceneObject* o : Write(session).State().ObjetsFixes) ignored.push_back(o);
  const PickHit hit = PickAtPixel(Write(session).Scene().Root(), camera, static_cast<float>(x),
                                  static_cast<float>(y), static_cast<float>(width),
                                  static_cast<float>(height), ignored);
  return ClimbToContext(session, hit.object);
}

void SelectionneClic(EditorSession& session, TGLBaseSceneObject* object, bool shift) {
  Selection& selection = Write(session).Selected();
  // Select(object, true) with null leaves nothing selected, as the plain-click rule needs.
  if (!shift) {
    selection.Select(object, true);
    return;
  }
  if (!object) {
    selection.Clear();
  } else if (selection.Contains(*object)) {
    selection.Remove(*object);
  } else {
    selection.Select(object, false);
  }
}

void SelectNothing(EditorSession& session) {
  Write(session).Selected().Clear();
}

void ChooseObject(EditorSession& session, TGLBaseSceneObject* object) {
  // Choosing the current main object returns before Select, so any other objects selected with it
  // stay selected.
  if (!object || object == Write(session).Selected().Main()) return;
  Write(session).Selected().Select(object, true);
}

}  // namespace zelmor
