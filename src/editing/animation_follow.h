#pragma once

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zelmor {

class EditorSession;
class TGLBaseSceneObject;
class TObjSimple;

// The animations follow the world's structure: a frame holds a state per object in the shape of
// the world's tree, so commands that take objects away or move them into a group change the
// states too. Each is a recorded edit that keeps the touched frames as they were, so undo brings
// the states back bound to the very same objects.

// Drops the states bound to the objects (at any depth) from every frame and from the base.
void ForgetInAnimations(EditorSession& session,
                        const std::unordered_set<const TGLBaseSceneObject*>& objects);

// The members were just moved into the new group: in every frame that holds states of them next
// to each other, those states move under a state of the group, in the group's child order.
void GroupInAnimations(EditorSession& session, TGLBaseSceneObject& group);

// Every state of the object in the frames and the base.
void ForEachStateOf(EditorSession& session, const TGLBaseSceneObject& object,
                    const std::function<void(const TObjSimple&)>& visit);

// The group is being dissolved into copies of its members, appended to its parent in the order
// of `copies` (member, copy); `copyOf` maps every object of the members' subtrees to its copy.
// In every frame that holds a state of the group, the group's state gives way to a state per
// copy: the member's state bound to the copy's subtree, placed by `place(groupState, state)`.
void UngroupInAnimations(
    EditorSession& session, const TGLBaseSceneObject& group,
    const std::vector<std::pair<const TGLBaseSceneObject*, TGLBaseSceneObject*>>& copies,
    const std::unordered_map<const TGLBaseSceneObject*, TGLBaseSceneObject*>& copyOf,
    const std::function<void(const TObjSimple& groupState, TObjSimple& state)>& place);

}  // namespace zelmor
