#pragma once

namespace zelmor {

class Dialogs;
class EditorSession;

// The group commands; each change of the world is one undo step. Joining and leaving a group
// change only the editing context and make no step.

// The selected objects move into a new group "Groupe" at the origin of the editing context, in
// the reverse order of the selection, keeping their places on the screen; the group becomes
// the selection, and the animations' states of the members move under a state of the group.
void GroupSelection(EditorSession& session);
// The selected group is dissolved: each member, last to first, is re-created from its record
// in the editing context where it stood on the screen (a new object with a name of its own);
// the group leaves the world and the animations. Nothing is selected afterwards.
void Ungroup(EditorSession& session, Dialogs& dialogs);
// Dissolves the groups among the world's objects until none is left (nested groups included).
// The editing context goes back to the world first, since every joined group is dissolved.
void UngroupAll(EditorSession& session, Dialogs& dialogs);
// The selected group becomes the editing context.
void JoinGroup(EditorSession& session);
// The world becomes the editing context again, from any depth.
void SeparateFromGroup(EditorSession& session);

}  // namespace zelmor
