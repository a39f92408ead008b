/*
 * Keyframe operations that hand work to the per-object states: adding captures an object's current
 * state, forgetting searches the state tree by name or by object pointer, and applying and
 * counting walk the top-level states, which recurse into their children.
 */
#include "animation/obj_frame.h"

namespace zelmor {

namespace {

// Depth first: a state's own children are searched before its later siblings, and returning right
// after erase keeps the erased iterator from being advanced.
bool ForgetIn(std::vector<TObjSimple>& states, const std::string& name) {
  for (auto it = states.begin(); it != states.end(); ++it) {
    if (it->SceneObject && it->SceneObject->Name == name) {
      states.erase(it);
      return true;
    }
    if (ForgetIn(it->Children, name)) return true;
  }
  return false;
}

}  // namespace

void TObjFrame::AddObject(TGLBaseSceneObject& object) {
  Components.emplace_back().CaptureFrom(object);
}

bool TObjFrame::ForgetObject(const TGLBaseSceneObject& object) {
  return ForgetIn(Components, object.Name);
}

namespace {
void ForgetBound(std::vector<TObjSimple>& states,
                 const std::unordered_set<const TGLBaseSceneObject*>& objects) {
  std::erase_if(states, [&](const TObjSimple& s) { return objects.count(s.SceneObject) > 0; });
  for (TObjSimple& s : states) ForgetBound(s.Children, objects);
}
}  // namespace

void TObjFrame::ForgetObjects(const std::unordered_set<const TGLBaseSceneObject*>& objects) {
  ForgetBound(Components, objects);
}

void TObjFrame::Apply() const {
  for (const TObjSimple& s : Components) s.Apply();
}

std::size_t TObjFrame::StateCount() const {
  std::size_t n = 0;
  for (const TObjSimple& s : Components) n += s.StateCount();
  return n;
}

}  // namespace zelmor
