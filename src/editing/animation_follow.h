#pragma once

#include <unordered_set>
#include <vector>

namespace zelmor {

class EditorSession;
class TGLBaseSceneObject;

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

}  // namespace zelmor
