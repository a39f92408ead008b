#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "scene/scene_object.h"

namespace zelmor {

// The editor's own object clipboard.
struct Clipboard {
  std::string bytes;
  std::int32_t recordCount = 0;
  bool full = false;
  // The full path of every model in the records, in the order of the records and of each
  // record's objects (an object before its children); empty for a model loaded from nothing.
  // A record names its model file without its folder, which may be gone with the original.
  std::vector<std::filesystem::path> modelPaths;
};

// The held keys the frame loop polls and the mouse state of the views: input, not part of what
// the commands edit.
struct ViewInput {
  bool ToucheMaj = false;
  bool ToucheC = false;
  glm::vec3 PointReference{0};
  int LastMouseX = 0;
  int LastMouseY = 0;
  bool ClicEnAttente = false;
};

// What every editing command shares besides the selection: the world, the editing context, the
// object clipboard and the busy flag.
class EditingState {
 public:
  // GroupeCourant starts at the world; the fixed objects are never selected by a click.
  EditingState(TGLBaseSceneObject& world, std::vector<TGLBaseSceneObject*> fixedObjects);

  TGLBaseSceneObject* World() { return world_; }
  const TGLBaseSceneObject* World() const { return world_; }
  // The editing context: the world or a joined group. Changed through the session, which
  // announces it.
  TGLBaseSceneObject* GroupeCourant() { return groupeCourant_; }
  const TGLBaseSceneObject* GroupeCourant() const { return groupeCourant_; }
  std::vector<TGLBaseSceneObject*> ObjetsFixes;
  Clipboard PressePapiers;

  // The busy flag: true while any BusyGuard lives. A count, so guards may end in any order.
  bool Occupe() const { return busy_ > 0; }
  // A command holds the editor (as opposed to the editor resting while another program or the
  // object chooser has the user's attention).
  bool CommandRunning() const { return commands_ > 0; }

  bool IsFixed(const TGLBaseSceneObject& object) const;

 private:
  friend class BusyGuard;
  friend class EditorSession;
  TGLBaseSceneObject* world_;
  TGLBaseSceneObject* groupeCourant_;
  int busy_ = 0;
  int commands_ = 0;
};

}  // namespace zelmor
