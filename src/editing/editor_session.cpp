/*
 * Builds the session and keeps its parts in step. Two listeners subscribe ahead of the selection.
 * NameFollower mirrors adds, removals and renames into the name index unless it is stale;
 * ContextFollower resets the editing context when it leaves the world. After WorldReplaced the
 * index is rebuilt lazily in CurrentNames. BusyGuard counts nested busy and command scopes in the
 * editing state.
 */
#include "editing/editor_session.h"
#include "editing/session_writes.h"

#include "editing/busy_guard.h"
#include "world/editor_classes.h"

namespace zelmor {

namespace {

// Keeps the world's name index in step with the tree; an index to be made again needs nothing.
class NameFollower : public ChangeListener {
 public:
  NameFollower(NameIndex& names, const bool& stale) : names_(names), stale_(stale) {}
  void ObjectsAdded(ObjectSpan objects) override {
    // While stale, the index is rebuilt from the world anyway on its next use, so incremental
    // updates are skipped.
    if (stale_) return;
    for (TGLBaseSceneObject* o : objects) names_.AddSubtree(*o);
  }
  void ObjectsRemoved(ObjectSpan objects) override {
    if (stale_) return;
    for (TGLBaseSceneObject* o : objects) names_.RemoveSubtree(*o);
  }
  void ObjectRenamed(TGLBaseSceneObject& object, const std::string& oldName) override {
    if (stale_) return;
    names_.Remove(oldName);
    names_.Add(object.Name);
  }

 private:
  NameIndex& names_;
  // Held by reference to the session's flag, so the follower sees WorldReplaced and CurrentNames
  // flip it.
  const bool& stale_;
};

// A joined group that leaves the world hands the editing context back to the world.
class ContextFollower : public ChangeListener {
 public:
  explicit ContextFollower(EditorSession& session) : session_(session) {}
  void ObjectsRemoved(ObjectSpan objects) override {
    TGLBaseSceneObject* context = Write(session_).State().GroupeCourant();
    for (TGLBaseSceneObject* o : objects)
      if (o == context || o->IsAncestorOf(*context)) {
        session_.SetGroupeCourant(Write(session_).World());
        return;
      }
  }

 private:
  EditorSession& session_;
};

}  // namespace

EditorSession::EditorSession(SoundOutput* sound)
    : state_(scene_.World(), scene_.FixedObjects()),
      names_(scene_.World()),
      selection_(state_, events_),
      animations_(scene_.World(), sound),
      classes_(EditorClasses()),
      history_(events_) {
  // The index first: later listeners may look names up.
  follower_ = std::make_unique<NameFollower>(names_, namesStale_);
  events_.Subscribe(*follower_);
  context_ = std::make_unique<ContextFollower>(*this);
  events_.Subscribe(*context_);
  events_.Subscribe(selection_);
}

EditorSession::~EditorSession() = default;

void EditorSession::SetGroupeCourant(TGLBaseSceneObject& group) {
  if (state_.GroupeCourant() == &group) return;
  state_.groupeCourant_ = &group;
  events_.EditingContextChanged();
}

NameIndex& EditorSession::CurrentNames() const {
  if (namesStale_) {
    // Rebuilt from the whole world once, on first use after WorldReplaced. Later edits then go
    // through NameFollower.
    names_ = NameIndex(scene_.World());
    namesStale_ = false;
  }
  return names_;
}

void EditorSession::WorldReplaced() {
  names_.Clear();
  namesStale_ = true;
  // Set directly, without EditingContextChanged: listeners learn of it through WorldReset.
  state_.groupeCourant_ = &scene_.World();
  events_.WorldReset();
}

void EditorSession::Discard(const std::unordered_set<const TGLBaseSceneObject*>& objects) {
  if (objects.empty()) return;
  animations_.ForgetObjects(objects);
  // Every held undo state forgets the objects as well, so no one keeps animation state for objects
  // gone for good.
  for (HeldStates* held : held_) held->Forget(objects);
}

void EditorSession::SetActuel(AnimationNode node) {
  if (node == actuel_) return;
  actuel_ = node;
  events_.ActuelChanged();
}

BusyGuard::BusyGuard(EditorSession& session, BusyReason reason)
    : session_(session), reason_(reason) {
  // Counters nest, so overlapping guards each undo only their own increment. The cursor callback
  // is optional.
  ++Write(session_).State().busy_;
  if (reason_ == BusyReason::kCommand) ++Write(session_).State().commands_;
  if (session_.ShowBusyCursor) session_.ShowBusyCursor(true);
}

BusyGuard::~BusyGuard() {
  --Write(session_).State().busy_;
  if (reason_ == BusyReason::kCommand) --Write(session_).State().commands_;
  if (session_.ShowBusyCursor) session_.ShowBusyCursor(false);
}

}  // namespace zelmor
