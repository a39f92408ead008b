#pragma once

#include "editing/editor_session.h"

namespace zelmor {

// Write access to what the session holds. Only src/editing includes this header (the layer
// test keeps it so): the rest of the program reads the session and changes it through commands,
// which record and announce every change.
class SessionWrites {
 public:
  explicit SessionWrites(EditorSession& session) : session_(session) {}

  MainScene& Scene() const { return session_.scene_; }
  TGLBaseSceneObject& World() const { return session_.scene_.World(); }
  EditingState& State() const { return session_.state_; }
  Selection& Selected() const { return session_.selection_; }
  TObjAnimations& Animations() const { return session_.animations_; }
  NameIndex& Names() const { return session_.CurrentNames(); }

 private:
  EditorSession& session_;
};

inline SessionWrites Write(EditorSession& session) {
  return SessionWrites(session);
}

}  // namespace zelmor
