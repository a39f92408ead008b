#include "editing/group_commands.h"
#include "editing/session_writes.h"

#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "animation/obj_simple.h"
#include "editing/animation_follow.h"
#include "editing/busy_guard.h"
#include "editing/clipboard_commands.h"
#include "editing/editor_session.h"
#include "editing/world_edits.h"
#include "scene/primitives.h"
#include "settings/language_texts.h"
#include "world/dialogs.h"

namespace zelmor {

namespace {

std::string Caption(const EditorSession& session, std::string_view key) {
  return StripAmpersands(session.Text().TextAtPath("popup\\" + std::string(key)));
}

bool IsGroup(const TGLBaseSceneObject* o) {
  return o && Is<TGLDummyCube>(*o);
}

// A placement as position, direction, up and scale vectors (those of objects and of states).
struct Frame4 {
  glm::vec4 position, direction, up, scale;
};

glm::mat4 MatrixOf(const Frame4& f) {
  TGLDummyCube o;
  o.Position.SetVector(f.position);
  o.Direction.SetVector(f.direction);
  o.Up.SetVector(f.up);
  o.Scale.SetVector(f.scale);
  return o.LocalMatrix();
}

// The member's placement seen from the group's parent, when a placement can say it: the
// group's transform over the member's own axes must keep them at right angles (a group
// stretched unevenly over a turned member would skew it). None otherwise.
std::optional<Frame4> Combined(const glm::mat4& group, const Frame4& member) {
  Frame4 turned = member;
  turned.scale = {1, 1, 1, 0};
  const glm::mat4 m = group * MatrixOf(turned);
  glm::vec3 axis[3];
  float length[3];
  for (int i = 0; i < 3; ++i) {
    length[i] = glm::length(glm::vec3(m[i]));
    if (!(length[i] > 1e-6f)) return std::nullopt;
    axis[i] = glm::vec3(m[i]) / length[i];
  }
  for (int i = 0; i < 3; ++i)
    if (std::fabs(glm::dot(axis[i], axis[(i + 1) % 3])) > 1e-4f) return std::nullopt;
  // A mirrored group: the member's own x axis turns round and its scale changes sign.
  const float x = glm::dot(glm::cross(axis[1], axis[2]), axis[0]) < 0 ? -1.0f : 1.0f;
  Frame4 out;
  out.position = glm::vec4(glm::vec3(m[3]), 1);
  out.direction = glm::vec4(axis[2], 0);
  out.up = glm::vec4(axis[1], 0);
  out.scale =
      glm::vec4(glm::vec3(x * length[0], length[1], length[2]) * glm::vec3(member.scale), 0);
  return out;
}

Frame4 FrameOf(const TGLBaseSceneObject& o) {
  return {o.Position.AsVector(), o.Direction.AsVector(), o.Up.AsVector(), o.Scale.AsVector()};
}

Frame4 FrameOf(const TObjSimple& s) {
  return {s.Position, s.Direction, s.Up, s.Scale};
}

// Whether every member, and every state of a member under a state of the group, keeps its
// shape out of the group.
bool Dissolvable(EditorSession& session, const TGLBaseSceneObject& group) {
  const glm::mat4 groupMatrix = group.LocalMatrix();
  for (const auto& member : group.Children())
    if (!Combined(groupMatrix, FrameOf(*member))) return false;
  bool fits = true;
  ForEachStateOf(session, group, [&](const TObjSimple& groupState) {
    const glm::mat4 g = MatrixOf(FrameOf(groupState));
    for (const TObjSimple& s : groupState.Children)
      if (!Combined(g, FrameOf(s))) fits = false;
  });
  return fits;
}

void MapCopies(const TGLBaseSceneObject& member, TGLBaseSceneObject& copy,
               std::unordered_map<const TGLBaseSceneObject*, TGLBaseSceneObject*>& copyOf) {
  copyOf[&member] = &copy;
  if (member.Count() != copy.Count()) return;
  for (int i = 0; i < member.Count(); ++i) MapCopies(member.Child(i), copy.Child(i), copyOf);
}

// Dissolves a group that is a child of the editing context: each member, last to first, goes
// through the clipboard (which keeps the last record, the group's first child) and comes back
// as a new object of the context placed where the member stood; its animation states follow.
void Dissolve(EditorSession& session, Dialogs& dialogs, TGLBaseSceneObject& group) {
  const glm::mat4 groupMatrix = group.LocalMatrix();
  std::vector<ObjectPtr> copies;
  std::vector<std::pair<const TGLBaseSceneObject*, TGLBaseSceneObject*>> pairs;
  std::unordered_map<const TGLBaseSceneObject*, TGLBaseSceneObject*> copyOf;
  for (int i = group.Count() - 1; i >= 0; --i) {
    TGLBaseSceneObject& member = group.Child(i);
    CopieObjet(session, member, true);
    std::vector<ObjectPtr> read = LitObjets(session, dialogs);
    if (read.empty()) continue;
    ObjectPtr& copy = read.front();
    // Checked by Dissolvable before anything changed.
    const Frame4 f = *Combined(groupMatrix, FrameOf(member));
    copy->Position.SetVector(f.position);
    copy->Direction.SetVector(f.direction);
    copy->Scale.SetVector(f.scale);
    copy->Up.SetVector(f.up);
    MapCopies(member, *copy, copyOf);
    pairs.emplace_back(&member, copy.get());
    copies.push_back(std::move(copy));
  }
  // Named while the members still bear their names, so a copy's name differs from its member's.
  AddObjects(session, *group.Parent(), std::move(copies));
  UngroupInAnimations(session, group, pairs, copyOf,
                      [](const TObjSimple& groupState, TObjSimple& state) {
                        const Frame4 f = *Combined(MatrixOf(FrameOf(groupState)), FrameOf(state));
                        state.Position = f.position;
                        state.Direction = f.direction;
                        state.Up = f.up;
                        state.Scale = f.scale;
                      });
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

// Tells why the group stays.
void Undissolvable(EditorSession& session, Dialogs& dialogs, const TGLBaseSceneObject& group) {
  std::string text = session.Text().TextAtPath("Divers\\UngroupWouldDistort");
  if (text.empty()) text = "%s stays a group: its uneven stretch would distort a turned member.";
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, group.Name);
  dialogs.Message(text);
}

}  // namespace

void GroupSelection(EditorSession& session) {
  const std::vector<TGLBaseSceneObject*> selected = Write(session).Selected().Objects();
  if (selected.empty()) return;
  BusyGuard busy(session);
  Transaction step(session.Undo(), Caption(session, "Group"));
  Write(session).Selected().Clear();
  TGLBaseSceneObject& group =
      AddObject(session, *Write(session).State().GroupeCourant(),
                session.Classes().Find("TGLDummyCube")->create(), -1, "Groupe");
  Reparent(session, std::vector<TGLBaseSceneObject*>(selected.rbegin(), selected.rend()), group);
  GroupInAnimations(session, group);
  Write(session).Selected().Select(&group, true);
}

void Ungroup(EditorSession& session, Dialogs& dialogs) {
  TGLBaseSceneObject* group = Write(session).Selected().Main();
  if (!IsGroup(group)) return;
  if (!Dissolvable(session, *group)) {
    Undissolvable(session, dialogs, *group);
    return;
  }
  BusyGuard busy(session);
  Transaction step(session.Undo(), Caption(session, "Ungroup"));
  Write(session).Selected().Clear();
  Dissolve(session, dialogs, *group);
}

void UngroupAll(EditorSession& session, Dialogs& dialogs) {
  BusyGuard busy(session);
  Write(session).Selected().Clear();
  // Every joined group lies inside a group of the world, which is dissolved.
  session.SetGroupeCourant(Write(session).World());
  Transaction step(session.Undo(), Caption(session, "UngroupAll"));
  // Groups that would distort a member stay, with what they hold.
  std::unordered_set<const TGLBaseSceneObject*> kept;
  for (;;) {
    TGLBaseSceneObject* group = nullptr;
    for (const auto& child : Write(session).World().Children())
      if (IsGroup(child.get()) && !kept.count(child.get())) {
        group = child.get();
        break;
      }
    if (!group) break;
    if (Dissolvable(session, *group)) {
      Dissolve(session, dialogs, *group);
    } else {
      kept.insert(group);
      Undissolvable(session, dialogs, *group);
    }
  }
}

void JoinGroup(EditorSession& session) {
  TGLBaseSceneObject* group = Write(session).Selected().Main();
  if (!IsGroup(group)) return;
  Write(session).Selected().Clear();
  session.SetGroupeCourant(*group);
}

void SeparateFromGroup(EditorSession& session) {
  Write(session).Selected().Clear();
  session.SetGroupeCourant(Write(session).World());
}

}  // namespace zelmor
