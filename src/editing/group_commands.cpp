#include "editing/group_commands.h"

#include <glm/geometric.hpp>

#include "editing/animation_follow.h"
#include "editing/busy_guard.h"
#include "editing/clipboard_commands.h"
#include "editing/editor_session.h"
#include "editing/world_edits.h"
#include "scene/primitives.h"
#include "settings/language_texts.h"

namespace zelmor {

namespace {

std::string Caption(const EditorSession& session, std::string_view key) {
  return StripAmpersands(session.Text().TextAtPath("popup\\" + std::string(key)));
}

bool IsGroup(const TGLBaseSceneObject* o) {
  return o && Is<TGLDummyCube>(*o);
}

// Dissolves a group that is a child of the editing context: each member, last to first, goes
// through the clipboard (which keeps the last record, the group's first child) and comes back
// as a new object of the context placed where the member stood.
void Dissolve(EditorSession& session, Dialogs& dialogs, TGLBaseSceneObject& group) {
  const glm::vec3 s(group.Scale.AsVector());
  const glm::mat4 groupMatrix = group.LocalMatrix();
  std::vector<ObjectPtr> copies;
  for (int i = group.Count() - 1; i >= 0; --i) {
    TGLBaseSceneObject& member = group.Child(i);
    // The member's frame seen from the context (the context's own transform does not count).
    const glm::mat4 m = groupMatrix * member.LocalMatrix();
    const glm::vec3 p(m[3]);
    const glm::vec3 d = glm::normalize(glm::vec3(m * glm::vec4(0, 0, 1, 0)));
    const glm::vec3 u = glm::normalize(glm::vec3(m * glm::vec4(0, 1, 0, 0)));
    const glm::vec3 k = glm::vec3(member.Scale.AsVector()) * s;
    CopieObjet(session, member, true);
    std::vector<ObjectPtr> read = LitObjets(session, dialogs);
    if (read.empty()) continue;
    ObjectPtr& copy = read.front();
    copy->Position.SetVector(glm::vec4(p, 1));
    copy->Direction.SetVector(glm::vec4(d, 0));
    copy->Scale.SetVector(glm::vec4(k, 0));
    copy->Up.SetVector(glm::vec4(u, 0));
    copies.push_back(std::move(copy));
  }
  // Named while the members still bear their names, so a copy's name differs from its member's.
  AddObjects(session, *group.Parent(), std::move(copies));
  std::unordered_set<const TGLBaseSceneObject*> gone;
  std::vector<const TGLBaseSceneObject*> stack{&group};
  while (!stack.empty()) {
    const TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    gone.insert(o);
    for (const auto& c : o->Children()) stack.push_back(c.get());
  }
  ForgetInAnimations(session, gone);
  RemoveObjects(session, {&group});
}

}  // namespace

void GroupSelection(EditorSession& session) {
  const std::vector<TGLBaseSceneObject*> selected = session.Selected().Objects();
  if (selected.empty()) return;
  BusyGuard busy(session);
  Transaction step(session.Undo(), Caption(session, "Group"));
  session.Selected().Clear();
  TGLBaseSceneObject& group =
      AddObject(session, *session.State().GroupeCourant,
                session.Classes().Find("TGLDummyCube")->create(), -1, "Groupe");
  Reparent(session, std::vector<TGLBaseSceneObject*>(selected.rbegin(), selected.rend()), group);
  GroupInAnimations(session, group);
  session.Selected().Select(&group, true);
}

void Ungroup(EditorSession& session, Dialogs& dialogs) {
  TGLBaseSceneObject* group = session.Selected().Main();
  if (!IsGroup(group)) return;
  BusyGuard busy(session);
  Transaction step(session.Undo(), Caption(session, "Ungroup"));
  session.Selected().Clear();
  Dissolve(session, dialogs, *group);
}

void UngroupAll(EditorSession& session, Dialogs& dialogs) {
  BusyGuard busy(session);
  session.Selected().Clear();
  // Every joined group lies inside a group of the world, which is dissolved.
  session.SetGroupeCourant(session.World());
  Transaction step(session.Undo(), Caption(session, "UngroupAll"));
  for (;;) {
    TGLBaseSceneObject* group = nullptr;
    for (const auto& child : session.World().Children())
      if (IsGroup(child.get())) {
        group = child.get();
        break;
      }
    if (!group) break;
    Dissolve(session, dialogs, *group);
  }
}

void JoinGroup(EditorSession& session) {
  TGLBaseSceneObject* group = session.Selected().Main();
  if (!IsGroup(group)) return;
  session.Selected().Clear();
  session.SetGroupeCourant(*group);
}

void SeparateFromGroup(EditorSession& session) {
  session.Selected().Clear();
  session.SetGroupeCourant(session.World());
}

}  // namespace zelmor
