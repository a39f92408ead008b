#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "editing/editor_session.h"
#include "editing/history.h"

namespace zelmor {

// One value of many objects, before and after: a placement, a material. `State` has
// `static State Of(const Object&)` and `void ApplyTo(Object&) const`, and may tell what it holds
// beyond its own size with `std::size_t HeldBytes() const`. Undo and redo announce the objects
// as changed; an edit of the same objects, in the same order, recorded next folds into this one
// (a drag, a slider moved many times), keeping the first `before`.
template <class Object, class State>
class ValueEdit : public Edit {
 public:
  struct Change {
    Object* object;
    State before, after;
  };

  ValueEdit(EditorSession& session, std::vector<Change> changes)
      : session_(session), changes_(std::move(changes)) {}

  void Undo() override { Apply(false); }
  void Redo() override { Apply(true); }
  std::size_t Bytes() const override {
    std::size_t n = sizeof(*this) + changes_.capacity() * sizeof(Change);
    if constexpr (requires(const State& s) { s.HeldBytes(); })
      for (const Change& c : changes_) n += c.before.HeldBytes() + c.after.HeldBytes();
    return n;
  }
  bool Absorb(Edit& later) override {
    auto* other = dynamic_cast<ValueEdit*>(&later);
    if (!other || other->changes_.size() != changes_.size()) return false;
    for (std::size_t i = 0; i < changes_.size(); ++i)
      if (changes_[i].object != other->changes_[i].object) return false;
    for (std::size_t i = 0; i < changes_.size(); ++i) changes_[i].after = other->changes_[i].after;
    return true;
  }

  // Gives each object its new value, announces them and records the edit.
  static void Set(EditorSession& session, const std::vector<std::pair<Object*, State>>& changes) {
    std::vector<Change> recorded;
    std::vector<TGLBaseSceneObject*> objects;
    recorded.reserve(changes.size());
    objects.reserve(changes.size());
    for (const auto& [object, state] : changes) {
      recorded.push_back({object, State::Of(*object), state});
      state.ApplyTo(*object);
      objects.push_back(object);
    }
    session.Events().ObjectsChanged(objects);
    session.Undo().Record(std::make_unique<ValueEdit>(session, std::move(recorded)));
  }

 private:
  void Apply(bool after) {
    std::vector<TGLBaseSceneObject*> objects;
    objects.reserve(changes_.size());
    for (const Change& c : changes_) {
      (after ? c.after : c.before).ApplyTo(*c.object);
      objects.push_back(c.object);
    }
    session_.Events().ObjectsChanged(objects);
  }

  EditorSession& session_;
  std::vector<Change> changes_;
};

}  // namespace zelmor
