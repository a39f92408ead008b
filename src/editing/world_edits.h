#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "scene/component_record.h"
#include "scene/scene_object.h"

namespace zelmor {

class EditorSession;

// The only writers of the world. Each does the change, tells the session's listeners and records
// its inverse in the history (joining the open transaction).

// Where an object stands: what a drag or the properties dialog changes.
struct Placement {
  glm::vec4 position{0, 0, 0, 1};
  glm::vec4 direction{0, 0, 1, 0};
  glm::vec4 up{0, 1, 0, 0};
  glm::vec4 scale{1, 1, 1, 0};
  float pitch = 0, turn = 0, roll = 0;

  static Placement Of(const TGLBaseSceneObject& object);
  void ApplyTo(TGLBaseSceneObject& object) const;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// Gives the object and its subtree names unique in the world (the object's own name, or
// `baseName` when given, as the base), then inserts it among the parent's children (-1: last).
TGLBaseSceneObject& AddObject(EditorSession& session, TGLBaseSceneObject& parent, ObjectPtr object,
                              int index = -1, std::string_view baseName = {});
// Many objects appended in order, each subtree named uniquely.
std::vector<TGLBaseSceneObject*> AddObjects(EditorSession& session, TGLBaseSceneObject& parent,
                                            std::vector<ObjectPtr> objects);
// Takes the objects (with their subtrees) out of the world; the step keeps them alive, so undo
// puts the very same objects back at their places. An object inside another one removed goes
// with it.
void RemoveObjects(EditorSession& session, const std::vector<TGLBaseSceneObject*>& objects);
// Moves the objects, in order, to the end of another parent's children; local transforms kept.
// An object cannot move into itself or its own subtree (passed over).
void Reparent(EditorSession& session, const std::vector<TGLBaseSceneObject*>& objects,
              TGLBaseSceneObject& parent);
void SetPlacement(EditorSession& session, TGLBaseSceneObject& object, const Placement& placement);
// Many objects in one edit; consecutive calls on the same objects in one transaction fold into
// one edit (a drag records one change per object, whatever its length).
void SetPlacements(EditorSession& session,
                   const std::vector<std::pair<TGLBaseSceneObject*, Placement>>& changes);
// A streamed property by its stream name, through the class's table. Throws
// std::invalid_argument for a name the class does not stream or a value of the wrong kind.
void SetProperty(EditorSession& session, TGLBaseSceneObject& object, std::string_view name,
                 const StreamValue& value);
// The material library took new materials outside the history (a model's file was read): the
// step records them, so undo gives the library back as `before` and redo as it is now.
void RecordLibraryChange(EditorSession& session, std::vector<TGLLibMaterial> before);
// The value of a streamed property by its stream name.
StreamValue GetProperty(const TGLBaseSceneObject& object, std::string_view name);
// Renames by the naming rules (unique in the world, case ignored); returns the name given.
const std::string& Rename(EditorSession& session, TGLBaseSceneObject& object,
                          std::string_view baseName);

}  // namespace zelmor
