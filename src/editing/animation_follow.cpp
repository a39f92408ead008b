/*
 * Keeps the animation frames' state trees in step with changes to the world's object tree:
 * forgetting, grouping and ungrouping objects. Each public change passes a test and a change to
 * ChangeStates. ChangeStates visits the base and every frame, changes only the lists the test
 * accepts, and records one AnimationStatesEdit holding copies of each touched list before and
 * after. Undo and redo write those copies back by animation and frame index, and Forget drops
 * states of discarded objects from the copies.
 */
#include "editing/animation_follow.h"
#include "editing/session_writes.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "animation/obj_animations.h"
#include "editing/editor_session.h"

namespace zelmor {

namespace {

using States = std::vector<TObjSimple>;

// Searches every depth. A state is bound when its object, or any object below it, is in the set.
bool AnyBound(const States& states, const std::unordered_set<const TGLBaseSceneObject*>& objects) {
  for (const TObjSimple& s : states)
    if (objects.count(s.SceneObject) || AnyBound(s.Children, objects)) return true;
  return false;
}

// A dropped state takes its whole subtree with it. Only the survivors are searched further.
void DropBound(States& states, const std::unordered_set<const TGLBaseSceneObject*>& objects) {
  std::erase_if(states, [&](const TObjSimple& s) { return objects.count(s.SceneObject) > 0; });
  for (TObjSimple& s : states) DropBound(s.Children, objects);
}

// The touched state lists of the model, as they were before and after a change. Places are
// kept by index: the history replays edits in order, so the model has the same shape when
// this edit is undone or redone as right after it was made.
class AnimationStatesEdit : public Edit, public HeldStates {
 public:
  // For the base, animation is -1 and frame is ignored.
  struct Slot {
    int animation;  // -1: the base
    int frame;
    States before, after;
  };
  AnimationStatesEdit(EditorSession& session, std::vector<Slot> slots)
      : session_(session), slots_(std::move(slots)) {
    session_.Hold(*this);
  }
  ~AnimationStatesEdit() override { session_.Release(*this); }
  AnimationStatesEdit(const AnimationStatesEdit&) = delete;
  AnimationStatesEdit& operator=(const AnimationStatesEdit&) = delete;
  // Objects that leave the world for good leave the kept states too.
  void Forget(const std::unordered_set<const TGLBaseSceneObject*>& objects) override {
    for (Slot& s : slots_) {
      DropBound(s.before, objects);
      DropBound(s.after, objects);
    }
  }
  void Undo() override { Apply(false); }
  void Redo() override { Apply(true); }
  std::size_t Bytes() const override {
    std::size_t n = sizeof(*this);
    for (const Slot& s : slots_)
      n += sizeof(Slot) + (Count(s.before) + Count(s.after)) * sizeof(TObjSimple);
    return n;
  }

  // Returns null for an animation or frame index out of range, and Apply then skips that slot.
  static States* Find(TObjAnimations& model, int animation, int frame) {
    if (animation < 0) return &model.Base.Components;
    if (!model.ValidAnimation(animation)) return nullptr;
    auto& frames = model.Animations[static_cast<std::size_t>(animation)].Frames;
    if (frame < 0 || frame >= static_cast<int>(frames.size())) return nullptr;
    return &frames[static_cast<std::size_t>(frame)].Components;
  }

 private:
  static std::size_t Count(const States& states) {
    std::size_t n = 0;
    for (const TObjSimple& s : states) n += s.StateCount();
    return n;
  }
  // The lists are copied rather than moved, so undo and redo can run any number of times.
  void Apply(bool after) {
    TObjAnimations& model = Write(session_).Animations();
    for (const Slot& s : slots_)
      if (States* states = Find(model, s.animation, s.frame)) *states = after ? s.after : s.before;
    session_.Events().AnimationsChanged();
  }

  EditorSession& session_;
  std::vector<Slot> slots_;
};

// Runs the change on every state list it touches and records what it did.
void ChangeStates(EditorSession& session, const std::function<bool(const States&)>& touches,
                  const std::function<void(States&)>& change) {
  TObjAnimations& model = Write(session).Animations();
  std::vector<AnimationStatesEdit::Slot> slots;
  // The before copy is taken first, then the list is changed in place and copied again.
  auto visit = [&](int animation, int frame, States& states) {
    if (!touches(states)) return;
    AnimationStatesEdit::Slot slot{animation, frame, states, {}};
    change(states);
    slot.after = states;
    slots.push_back(std::move(slot));
  };
  visit(-1, 0, model.Base.Components);
  for (int a = 0; a < model.Count(); ++a) {
    auto& frames = model.Animations[static_cast<std::size_t>(a)].Frames;
    for (int f = 0; f < static_cast<int>(frames.size()); ++f)
      visit(a, f, frames[static_cast<std::size_t>(f)].Components);
  }
  // When no list was touched, nothing is told and nothing is recorded.
  if (slots.empty()) return;
  session.Events().AnimationsChanged();
  session.Undo().Record(std::make_unique<AnimationStatesEdit>(session, std::move(slots)));
}

// The list that holds the states of the parent's children: the frame's own list for the root,
// else the children of the parent's state (none when the frame has no state of the parent).
States* ListOf(States& states, const TGLBaseSceneObject& parent, const TGLBaseSceneObject& root) {
  if (&parent == &root) return &states;
  for (TObjSimple& s : states) {
    if (s.SceneObject == &parent) return &s.Children;
    if (s.SceneObject && s.SceneObject->IsAncestorOf(parent))
      return ListOf(s.Children, parent, root);
  }
  return nullptr;
}

// Depth-first, so it returns the first match in list order.
const TObjSimple* StateOf(const States& states, const TGLBaseSceneObject& object) {
  for (const TObjSimple& s : states) {
    if (s.SceneObject == &object) return &s;
    if (const TObjSimple* found = StateOf(s.Children, object)) return found;
  }
  return nullptr;
}

// The state moves to the copies of its objects; children whose objects have no copy leave it.
void BindToCopies(
    TObjSimple& state,
    const std::unordered_map<const TGLBaseSceneObject*, TGLBaseSceneObject*>& copyOf) {
  // at throws when the state's own object has no copy. Children without copies are removed before
  // the recursion, so the recursive calls always find one.
  state.SceneObject = copyOf.at(state.SceneObject);
  std::erase_if(state.Children, [&](const TObjSimple& c) { return !copyOf.count(c.SceneObject); });
  for (TObjSimple& c : state.Children) BindToCopies(c, copyOf);
}

}  // namespace

// Visits the base first, then each frame in order, with at most one state per list.
void ForEachStateOf(EditorSession& session, const TGLBaseSceneObject& object,
                    const std::function<void(const TObjSimple&)>& visit) {
  TObjAnimations& model = Write(session).Animations();
  if (const TObjSimple* s = StateOf(model.Base.Components, object)) visit(*s);
  for (const TObjAnimation& a : model.Animations)
    for (const TObjFrame& f : a.Frames)
      if (const TObjSimple* s = StateOf(f.Components, object)) visit(*s);
}

void UngroupInAnimations(
    EditorSession& session, const TGLBaseSceneObject& group,
    const std::vector<std::pair<const TGLBaseSceneObject*, TGLBaseSceneObject*>>& copies,
    const std::unordered_map<const TGLBaseSceneObject*, TGLBaseSceneObject*>& copyOf,
    const std::function<void(const TObjSimple& groupState, TObjSimple& state)>& place) {
  TGLBaseSceneObject* parent = group.Parent();
  // A group without a parent changes nothing.
  if (!parent) return;
  const TGLBaseSceneObject& root = *Write(session).Animations().Root;
  auto groupIn = [&](States& list) {
    return std::find_if(list.begin(), list.end(),
                        [&](const TObjSimple& s) { return s.SceneObject == &group; });
  };
  ChangeStates(
      session,
      [&](const States& states) {
        // The test never modifies the list; the cast only fits ListOf's signature.
        States* l = ListOf(const_cast<States&>(states), *parent, root);
        return l && groupIn(*l) != l->end();
      },
      [&](States& states) {
        States& l = *ListOf(states, *parent, root);
        const auto at = groupIn(l);
        // The group's state is copied before erase removes it from the list.
        const TObjSimple groupState = *at;
        l.erase(at);
        // Copies come in the order of copies. Members with no state under the group are skipped,
        // and each new state is appended at the end of the parent's list.
        for (const auto& [member, copy] : copies)
          for (const TObjSimple& s : groupState.Children)
            if (s.SceneObject == member) {
              TObjSimple state = s;
              BindToCopies(state, copyOf);
              place(groupState, state);
              l.push_back(std::move(state));
              break;
            }
      });
}

void ForgetInAnimations(EditorSession& session,
                        const std::unordered_set<const TGLBaseSceneObject*>& objects) {
  // An empty set changes nothing and records nothing.
  if (objects.empty()) return;
  ChangeStates(
      session, [&](const States& states) { return AnyBound(states, objects); },
      [&](States& states) { DropBound(states, objects); });
}

void GroupInAnimations(EditorSession& session, TGLBaseSceneObject& group) {
  TGLBaseSceneObject* parent = group.Parent();
  if (!parent) return;
  const TGLBaseSceneObject& root = *Write(session).Animations().Root;
  std::unordered_set<const TGLBaseSceneObject*> members;
  for (const auto& child : group.Children()) members.insert(child.get());
  auto list = [&](const States& states) {
    return ListOf(const_cast<States&>(states), *parent, root);
  };
  ChangeStates(
      session,
      [&](const States& states) {
        const States* l = list(states);
        if (!l) return false;
        for (const TObjSimple& s : *l)
          if (members.count(s.SceneObject)) return true;
        return false;
      },
      [&](States& states) {
        States* l = list(states);
        TObjSimple groupState;
        // Captures the group's own state, then clears the children that CaptureFrom may have
        // added. The members' existing states are added in the group's child order.
        groupState.CaptureFrom(group);
        groupState.Children.clear();
        for (const auto& child : group.Children())
          for (const TObjSimple& s : *l)
            if (s.SceneObject == child.get()) groupState.Children.push_back(s);
        // The members' states leave the list and the group's state is appended at its end.
        std::erase_if(*l, [&](const TObjSimple& s) { return members.count(s.SceneObject) > 0; });
        l->push_back(std::move(groupState));
      });
}

}  // namespace zelmor
