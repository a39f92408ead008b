/*
 * Implements the world's writing commands: each changes the scene tree, announces through
 * session.Events(), then records an Edit in session.Undo() whose Undo and Redo replay that change.
 * Detach and Attach move subtrees between the tree and a per-parent map of owned pointers with
 * their indices. AddEdit and RemoveEdit keep that map in a HeldObjects, which discards whatever it
 * still holds when the edit is destroyed. Placements go through ValueEdit and properties through
 * PropertyEdit, and both fold a later edit of the same target into the earlier one. New subtrees
 * are named against the session's name index before they are attached.
 */
#include "editing/world_edits.h"
#include "editing/session_writes.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "editing/editor_session.h"
#include "editing/value_edit.h"
#include "scene/object_streaming.h"
#include "world/naming.h"

namespace zelmor {

// Reads the four vectors and the three angles; ApplyTo writes them back, the angles last through
// RecordAngles.
Placement Placement::Of(const TGLBaseSceneObject& o) {
  return {o.Position.AsVector(), o.Direction.AsVector(), o.Up.AsVector(), o.Scale.AsVector(),
          o.PitchAngle(),        o.TurnAngle(),          o.RollAngle()};
}

void Placement::ApplyTo(TGLBaseSceneObject& o) const {
  o.Position.SetVector(position);
  o.Direction.SetVector(direction);
  o.Up.SetVector(up);
  o.Scale.SetVector(scale);
  o.RecordAngles(pitch, turn, roll);
}

namespace {

// Counts the object and every descendant: a root with two children, one of which has a child,
// gives 4.
std::size_t SubtreeCount(const TGLBaseSceneObject& o) {
  std::size_t n = 1;
  for (const auto& c : o.Children()) n += SubtreeCount(*c);
  return n;
}

// Adds the object and all its descendants, so Release can hand whole subtrees to Discard.
void CollectSubtree(const TGLBaseSceneObject& o,
                    std::unordered_set<const TGLBaseSceneObject*>& into) {
  into.insert(&o);
  for (const auto& c : o.Children()) CollectSubtree(*c, into);
}

// Names a subtree that is not in the world yet so that no name clashes with the world's or
// with another of the subtree: each name is counted while the walk goes on, then uncounted (the
// world's listeners count them when the subtree is attached).
void NameDetachedSubtree(NameIndex& index, TGLBaseSceneObject& root, std::string_view baseName) {
  std::vector<TGLBaseSceneObject*> named;
  // Depth-first walk; children are pushed in reverse so they are popped in their own order: the
  // root, then the first child's subtree, then the second's.
  std::vector<TGLBaseSceneObject*> stack{&root};
  while (!stack.empty()) {
    TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    // Only the root takes baseName, and only when it is non-empty; every other object keeps its
    // own name as the base.
    NommeObjet(index, *o, o == &root && !baseName.empty() ? baseName : std::string_view(o->Name));
    // Counting each name at once makes later objects of the same subtree avoid it, so two children
    // given the same name come out with different names.
    index.Add(o->Name);
    named.push_back(o);
    for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it)
      stack.push_back(it->get());
  }
  for (TGLBaseSceneObject* o : named) index.Remove(o->Name);
}

// Objects held outside the world by an edit: when the edit goes for good, so do they, and the
// animation states bound to them first.
class HeldObjects {
 public:
  explicit HeldObjects(EditorSession& session) : session_(session) {}
  // An edit dropped from the history discards the objects it still holds; after a redo or undo
  // that reattached them, the map is empty and nothing is discarded.
  ~HeldObjects() { Release(); }
  HeldObjects(const HeldObjects&) = delete;
  HeldObjects& operator=(const HeldObjects&) = delete;

  // Per parent, the detached children with their places.
  std::map<TGLBaseSceneObject*, std::vector<std::pair<int, ObjectPtr>>> byParent;

  bool Empty() const { return byParent.empty(); }
  // Gathers every object of every held subtree first, so Discard gets the whole set in one call.
  // Clearing the map makes a second call do nothing.
  void Release() {
    if (byParent.empty()) return;
    std::unordered_set<const TGLBaseSceneObject*> gone;
    for (auto& [parent, placed] : byParent)
      for (auto& [index, object] : placed) CollectSubtree(*object, gone);
    session_.Discard(gone);
    byParent.clear();
  }

 private:
  EditorSession& session_;
};

// Groups the objects by parent so each parent detaches its children in one call; objects with no
// parent are skipped. into[parent] is replaced, not appended to, and the returned list follows the
// map's order, not the input order.
std::vector<TGLBaseSceneObject*> Detach(
    EditorSession& session, const std::vector<TGLBaseSceneObject*>& objects,
    std::map<TGLBaseSceneObject*, std::vector<std::pair<int, ObjectPtr>>>& into) {
  std::map<TGLBaseSceneObject*, std::vector<TGLBaseSceneObject*>> byParent;
  for (TGLBaseSceneObject* o : objects)
    if (o->Parent()) byParent[o->Parent()].push_back(o);
  std::vector<TGLBaseSceneObject*> removed;
  for (auto& [parent, children] : byParent) {
    auto placed = parent->DetachChildren(children);
    for (auto& [index, object] : placed) removed.push_back(object.get());
    auto& held = into[parent];
    held = std::move(placed);
  }
  // Only the detached roots are announced, once all of them are out.
  session.Events().ObjectsRemoved(removed);
  return removed;
}

// Hands each parent back its (index, object) pairs through InsertChildren, then empties the map so
// the HeldObjects no longer owns them.
std::vector<TGLBaseSceneObject*> Attach(
    EditorSession& session,
    std::map<TGLBaseSceneObject*, std::vector<std::pair<int, ObjectPtr>>>& held) {
  std::vector<TGLBaseSceneObject*> added;
  for (auto& [parent, placed] : held) {
    for (auto& [index, object] : placed) added.push_back(object.get());
    parent->InsertChildren(std::move(placed));
  }
  held.clear();
  session.Events().ObjectsAdded(added);
  return added;
}

// Objects added: undo takes them out again and holds them.
class AddEdit : public Edit {
 public:
  // bytes is the caller's estimate. held_ starts empty, so the added objects stay in the world
  // until the first undo detaches them into it.
  AddEdit(EditorSession& session, std::vector<TGLBaseSceneObject*> objects, std::size_t bytes)
      : session_(session), objects_(std::move(objects)), held_(session), bytes_(bytes) {}
  void Undo() override { Detach(session_, objects_, held_.byParent); }
  void Redo() override { Attach(session_, held_.byParent); }
  std::size_t Bytes() const override { return bytes_; }

 private:
  EditorSession& session_;
  std::vector<TGLBaseSceneObject*> objects_;
  HeldObjects held_;
  std::size_t bytes_;
};

// The caller performs the first Detach into Held() and only then records the edit; Undo reattaches
// and Redo detaches again into the same map.
class RemoveEdit : public Edit {
 public:
  RemoveEdit(EditorSession& session, std::vector<TGLBaseSceneObject*> objects)
      : session_(session), objects_(std::move(objects)), held_(session) {}
  HeldObjects& Held() { return held_; }
  void Undo() override { Attach(session_, held_.byParent); }
  void Redo() override { Detach(session_, objects_, held_.byParent); }
  // The object list plus a fixed amount per object of each held subtree; after an undo the map is
  // empty, so only the base size counts.
  std::size_t Bytes() const override {
    std::size_t n = sizeof(*this) + objects_.size() * sizeof(void*);
    for (const auto& [parent, placed] : held_.byParent)
      for (const auto& [index, object] : placed) n += SubtreeCount(*object) * 400;
    return n;
  }

 private:
  EditorSession& session_;
  std::vector<TGLBaseSceneObject*> objects_;
  HeldObjects held_;
};

class LibraryEdit : public Edit {
 public:
  // after_ is copied from the library at construction, so the edit must be built after the change;
  // undo and redo assign whole material vectors and announce nothing.
  LibraryEdit(TGLMaterialLibrary& library, std::vector<TGLLibMaterial> before)
      : library_(library), before_(std::move(before)), after_(library.Materials) {}
  void Undo() override { library_.Materials = before_; }
  void Redo() override { library_.Materials = after_; }
  std::size_t Bytes() const override {
    return sizeof(*this) + (before_.size() + after_.size()) * sizeof(TGLLibMaterial);
  }

 private:
  TGLMaterialLibrary& library_;
  std::vector<TGLLibMaterial> before_;
  std::vector<TGLLibMaterial> after_;
};

class ReparentEdit : public Edit {
 public:
  struct Move {
    TGLBaseSceneObject* object;
    TGLBaseSceneObject* from;
    int index;
  };
  ReparentEdit(EditorSession& session, std::vector<Move> moves, TGLBaseSceneObject& to)
      : session_(session), moves_(std::move(moves)), to_(to) {}
  // Detaches every moved object from to_ in one call, groups them by their old parent, and sorts
  // each group ascending by its old index before InsertChildren.
  void Undo() override {
    std::vector<TGLBaseSceneObject*> objects;
    for (const Move& m : moves_) objects.push_back(m.object);
    auto placed = to_.DetachChildren(objects);
    std::map<TGLBaseSceneObject*, std::vector<std::pair<int, ObjectPtr>>> back;
    std::map<const TGLBaseSceneObject*, const Move*> byObject;
    for (const Move& m : moves_) byObject[m.object] = &m;
    for (auto& [index, object] : placed) {
      const Move& m = *byObject[object.get()];
      back[m.from].emplace_back(m.index, std::move(object));
    }
    for (auto& [parent, list] : back) {
      std::sort(list.begin(), list.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      parent->InsertChildren(std::move(list));
    }
    for (const Move& m : moves_) session_.Events().ObjectReparented(*m.object);
  }
  // Moves again through MoveAll; the moves it returns are dropped and the recorded ones stay.
  void Redo() override {
    std::vector<TGLBaseSceneObject*> objects;
    for (const Move& m : moves_) objects.push_back(m.object);
    MoveAll(objects, to_);
    for (const Move& m : moves_) session_.Events().ObjectReparented(*m.object);
  }
  std::size_t Bytes() const override { return sizeof(*this) + moves_.size() * sizeof(Move); }

  // Detaches from each parent in one pass and appends in the given order.
  static std::vector<Move> MoveAll(const std::vector<TGLBaseSceneObject*>& objects,
                                   TGLBaseSceneObject& to) {
    std::map<TGLBaseSceneObject*, std::vector<TGLBaseSceneObject*>> byParent;
    for (TGLBaseSceneObject* o : objects) byParent[o->Parent()].push_back(o);
    // Keyed by object so the objects can be appended in the caller's order rather than the
    // grouping map's.
    std::map<const TGLBaseSceneObject*, std::pair<TGLBaseSceneObject*, std::pair<int, ObjectPtr>>>
        detached;
    for (auto& [parent, children] : byParent)
      for (auto& [index, object] : parent->DetachChildren(children)) {
        const TGLBaseSceneObject* key = object.get();
        TGLBaseSceneObject* from = parent;
        detached.emplace(key, std::make_pair(from, std::make_pair(index, std::move(object))));
      }
    std::vector<Move> moves;
    // Example: [B, A], both from P at indices 2 and 0, are appended B then A and give moves {B, P,
    // 2} and {A, P, 0}.
    for (TGLBaseSceneObject* o : objects) {
      auto& [from, placed] = detached[o];
      moves.push_back({o, from, placed.first});
      to.AddChild(std::move(placed.second));
    }
    return moves;
  }

 private:
  EditorSession& session_;
  std::vector<Move> moves_;
  TGLBaseSceneObject& to_;
};

const PropertyInfo& FindProperty(const TGLBaseSceneObject& object, std::string_view name) {
  // A linear search in which the first property with that stream name wins.
  for (const PropertyInfo* p : AllProperties(object.Class()))
    if (p->name == name) return *p;
  throw std::invalid_argument("no streamed property " + std::string(name) + " in " +
                              std::string(object.ClassName()));
}

class PropertyEdit : public Edit {
 public:
  PropertyEdit(EditorSession& session, TGLBaseSceneObject& object, const PropertyInfo& property,
               StreamValue before, StreamValue after)
      : session_(session),
        object_(object),
        property_(property),
        before_(std::move(before)),
        after_(std::move(after)) {}
  void Undo() override { Apply(before_); }
  void Redo() override { Apply(after_); }
  std::size_t Bytes() const override {
    return sizeof(*this) + before_.text.size() + after_.text.size();
  }
  // Only the same property object on the same object folds; the first before_ is kept, so one undo
  // goes back to where the sequence began.
  bool Absorb(Edit& later) override {
    auto* other = dynamic_cast<PropertyEdit*>(&later);
    if (!other || &other->object_ != &object_ || &other->property_ != &property_) return false;
    after_ = other->after_;
    return true;
  }

 private:
  // The same sequence SetProperty uses: set, then Loaded(), then one ObjectsChanged for this
  // object.
  void Apply(const StreamValue& value) {
    property_.set(object_, value);
    object_.Loaded();
    TGLBaseSceneObject* changed = &object_;
    session_.Events().ObjectsChanged({&changed, 1});
  }

  EditorSession& session_;
  TGLBaseSceneObject& object_;
  const PropertyInfo& property_;
  StreamValue before_, after_;
};

class RenameEdit : public Edit {
 public:
  RenameEdit(EditorSession& session, TGLBaseSceneObject& object, std::string before,
             std::string after)
      : session_(session), object_(object), before_(std::move(before)), after_(std::move(after)) {}
  void Undo() override { Apply(before_); }
  void Redo() override { Apply(after_); }
  std::size_t Bytes() const override { return sizeof(*this) + before_.size() + after_.size(); }

 private:
  void Apply(const std::string& name) {
    // The name is swapped in, and the previous one is passed to ObjectRenamed as the old name.
    std::string old = std::exchange(object_.Name, name);
    session_.Events().ObjectRenamed(object_, old);
  }

  EditorSession& session_;
  TGLBaseSceneObject& object_;
  std::string before_, after_;
};

}  // namespace

TGLBaseSceneObject& AddObject(EditorSession& session, TGLBaseSceneObject& parent, ObjectPtr object,
                              int index, std::string_view baseName) {
  // Naming happens while the subtree is still detached, so the index does not count it yet.
  NameDetachedSubtree(Write(session).Names(), *object, baseName);
  const std::size_t bytes = sizeof(AddEdit) + 64;
  // A negative index appends; any other index goes to InsertChild.
  TGLBaseSceneObject& added =
      index < 0 ? parent.AddChild(std::move(object)) : parent.InsertChild(std::move(object), index);
  TGLBaseSceneObject* ptr = &added;
  session.Events().ObjectsAdded({&ptr, 1});
  session.Undo().Record(
      std::make_unique<AddEdit>(session, std::vector<TGLBaseSceneObject*>{ptr}, bytes));
  return added;
}

std::vector<TGLBaseSceneObject*> AddObjects(EditorSession& session, TGLBaseSceneObject& parent,
                                            std::vector<ObjectPtr> objects) {
  std::vector<TGLBaseSceneObject*> added;
  added.reserve(objects.size());
  // Named one after the other: each counted until all are attached.
  std::vector<TGLBaseSceneObject*> counted;
  // Each subtree is named and then counted, so the following objects avoid its names: two objects
  // with the same name get different ones.
  for (ObjectPtr& o : objects) {
    NameDetachedSubtree(Write(session).Names(), *o, {});
    Write(session).Names().AddSubtree(*o);
    counted.push_back(o.get());
  }
  for (TGLBaseSceneObject* o : counted) Write(session).Names().RemoveSubtree(*o);
  // All the objects are appended in order and recorded as one AddEdit, so a single undo takes them
  // all out.
  for (ObjectPtr& o : objects) added.push_back(&parent.AddChild(std::move(o)));
  session.Events().ObjectsAdded(added);
  session.Undo().Record(
      std::make_unique<AddEdit>(session, added, sizeof(AddEdit) + added.size() * 64));
  return added;
}

void RemoveObjects(EditorSession& session, const std::vector<TGLBaseSceneObject*>& objects) {
  // An object inside another one removed goes with its ancestor.
  std::unordered_set<const TGLBaseSceneObject*> listed(objects.begin(), objects.end());
  std::vector<TGLBaseSceneObject*> tops;
  for (TGLBaseSceneObject* o : objects) {
    // Null and parentless entries are passed over.
    if (!o || !o->Parent()) continue;
    bool inside = false;
    // Walks every ancestor: for [G, a child of G, X] the child is dropped and tops is [G, X].
    for (const TGLBaseSceneObject* p = o->Parent(); p && !inside; p = p->Parent())
      inside = listed.count(p) > 0;
    if (!inside) tops.push_back(o);
  }
  // Nothing is detached, announced or recorded when no object qualifies.
  if (tops.empty()) return;
  // The edit is created first, so Detach fills its held map directly; recording comes after.
  auto edit = std::make_unique<RemoveEdit>(session, tops);
  Detach(session, tops, edit->Held().byParent);
  session.Undo().Record(std::move(edit));
}

void Reparent(EditorSession& session, const std::vector<TGLBaseSceneObject*>& objects,
              TGLBaseSceneObject& parent) {
  std::vector<TGLBaseSceneObject*> movable;
  for (TGLBaseSceneObject* o : objects)
    if (o && o->Parent() && o != &parent && !o->IsAncestorOf(parent)) movable.push_back(o);
  if (movable.empty()) return;
  auto moves = ReparentEdit::MoveAll(movable, parent);
  // Announced only after every object has moved.
  for (TGLBaseSceneObject* o : movable) session.Events().ObjectReparented(*o);
  session.Undo().Record(std::make_unique<ReparentEdit>(session, std::move(moves), parent));
}

void SetPlacement(EditorSession& session, TGLBaseSceneObject& object, const Placement& placement) {
  // Folding in ValueEdit::Absorb needs the same objects in the same order, which a single object
  // always gives.
  SetPlacements(session, {{&object, placement}});
}

void SetPlacements(EditorSession& session,
                   const std::vector<std::pair<TGLBaseSceneObject*, Placement>>& changes) {
  ValueEdit<TGLBaseSceneObject, Placement>::Set(session, changes);
}

StreamValue GetProperty(const TGLBaseSceneObject& object, std::string_view name) {
  // Throws as FindProperty does for an unknown name.
  return FindProperty(object, name).get(object);
}

void SetProperty(EditorSession& session, TGLBaseSceneObject& object, std::string_view name,
                 const StreamValue& value) {
  // An unknown name throws here, before anything is read or changed.
  const PropertyInfo& property = FindProperty(object, name);
  // The old value is read before the set so the edit can restore it.
  StreamValue before = property.get(object);
  property.set(object, value);
  object.Loaded();
  TGLBaseSceneObject* changed = &object;
  session.Events().ObjectsChanged({&changed, 1});
  session.Undo().Record(
      std::make_unique<PropertyEdit>(session, object, property, std::move(before), value));
}

const std::string& Rename(EditorSession& session, TGLBaseSceneObject& object,
                          std::string_view baseName) {
  std::string before = object.Name;
  // Taken before renaming: only objects under the world are announced and recorded.
  const bool inWorld = Write(session).World().IsAncestorOf(object);
  // NommeObjet keeps the index right for an object of the world.
  NommeObjet(Write(session).Names(), object, std::string(baseName));
  // An unchanged name gives no event and no edit.
  if (object.Name == before) return object.Name;
  if (!inWorld) return object.Name;
  // The index already follows; listeners other than it hear the rename from here on.
  Write(session).Names().Remove(object.Name);
  Write(session).Names().Add(before);
  std::string after = object.Name;
  object.Name = before;
  std::string old = std::exchange(object.Name, after);
  session.Events().ObjectRenamed(object, old);
  // The edit gets the old name and the new one.
  session.Undo().Record(std::make_unique<RenameEdit>(session, object, std::move(old), after));
  return object.Name;
}

void RecordLibraryChange(EditorSession& session, std::vector<TGLLibMaterial> before) {
  TGLMaterialLibrary& library = Write(session).Scene().GLMaterialLibrary1;
  // Comparing whole material vectors: an unchanged library records nothing.
  if (library.Materials == before) return;
  session.Undo().Record(std::make_unique<LibraryEdit>(library, std::move(before)));
}

}  // namespace zelmor
