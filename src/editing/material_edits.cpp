#include "editing/material_edits.h"

#include <memory>

#include "editing/editor_session.h"
#include "scene/free_form.h"

namespace zelmor {

MaterialState MaterialState::Of(const TGLCustomSceneObject& object) {
  MaterialState state{object.Material, nullptr, {}};
  if (const auto* mesh = As<TGLFreeForm>(&object)) {
    state.library = mesh->MaterialLibrary;
    state.libraryName = mesh->MaterialLibraryName;
  }
  return state;
}

void MaterialState::ApplyTo(TGLCustomSceneObject& object) const {
  object.Material = material;
  if (auto* mesh = As<TGLFreeForm>(&object)) {
    const bool changed =
        mesh->MaterialLibrary != library || mesh->MaterialLibraryName != libraryName;
    mesh->MaterialLibrary = library;
    mesh->MaterialLibraryName = libraryName;
    if (changed) mesh->StructureChanged();
  }
}

namespace {

class MaterialEdit : public Edit {
 public:
  struct Change {
    TGLCustomSceneObject* object;
    MaterialState before, after;
  };
  MaterialEdit(EditorSession& session, std::vector<Change> changes)
      : session_(session), changes_(std::move(changes)) {}
  void Undo() override { Apply(false); }
  void Redo() override { Apply(true); }
  std::size_t Bytes() const override {
    std::size_t n = sizeof(*this) + changes_.capacity() * sizeof(Change);
    for (const Change& c : changes_)
      n += c.before.material.Texture.PictureFileName.size() +
           c.after.material.Texture.PictureFileName.size();
    return n;
  }
  bool Absorb(Edit& later) override {
    auto* other = dynamic_cast<MaterialEdit*>(&later);
    if (!other || other->changes_.size() != changes_.size()) return false;
    for (std::size_t i = 0; i < changes_.size(); ++i)
      if (changes_[i].object != other->changes_[i].object) return false;
    for (std::size_t i = 0; i < changes_.size(); ++i) changes_[i].after = other->changes_[i].after;
    return true;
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

void Collect(TGLBaseSceneObject& o, bool intoMeshes, std::vector<TGLCustomSceneObject*>& into) {
  if (auto* custom = As<TGLCustomSceneObject>(&o)) into.push_back(custom);
  if (!intoMeshes && Is<TGLFreeForm>(o)) return;
  for (const auto& child : o.Children()) Collect(*child, intoMeshes, into);
}

}  // namespace

void SetMaterials(EditorSession& session,
                  const std::vector<std::pair<TGLCustomSceneObject*, MaterialState>>& changes) {
  if (changes.empty()) return;
  std::vector<MaterialEdit::Change> recorded;
  std::vector<TGLBaseSceneObject*> objects;
  recorded.reserve(changes.size());
  objects.reserve(changes.size());
  for (const auto& [object, state] : changes) {
    recorded.push_back({object, MaterialState::Of(*object), state});
    state.ApplyTo(*object);
    objects.push_back(object);
  }
  session.Events().ObjectsChanged(objects);
  session.Undo().Record(std::make_unique<MaterialEdit>(session, std::move(recorded)));
}

std::vector<TGLCustomSceneObject*> MaterialObjects(TGLBaseSceneObject& root, bool intoMeshes) {
  std::vector<TGLCustomSceneObject*> objects;
  Collect(root, intoMeshes, objects);
  return objects;
}

}  // namespace zelmor
