#include "world/editing_state.h"

#include <algorithm>

namespace zelmor {

EditingState::EditingState(TGLBaseSceneObject& world, std::vector<TGLBaseSceneObject*> fixedObjects)
    : World(&world), GroupeCourant(&world), ObjetsFixes(std::move(fixedObjects)) {}

bool EditingState::IsSelected(const TGLBaseSceneObject& object) const {
  return std::find(ListeSelection.begin(), ListeSelection.end(), &object) != ListeSelection.end();
}

bool EditingState::IsFixed(const TGLBaseSceneObject& object) const {
  return std::find(ObjetsFixes.begin(), ObjetsFixes.end(), &object) != ObjetsFixes.end();
}

void EditingState::Deselectionne() {
  for (TGLBaseSceneObject* o : ListeSelection) o->ShowAxes = false;
  if (ObjetSelectionne) {
    ObjetSelectionne = nullptr;
    if (ListeObjets) ListeObjets->ChooseNone();
  }
  ListeSelection.clear();
}

void EditingState::Selectionne(TGLBaseSceneObject* object, bool exclusive) {
  if (!exclusive && ListeSelection.empty()) exclusive = true;
  if (exclusive) {
    Deselectionne();
    ObjetSelectionne = object;
    if (!object) {
      if (ListeObjets) ListeObjets->ChooseNone();
      return;
    }
    object->ShowAxes = true;
    if (ListeObjets) ListeObjets->Choose(object->Name);
    ListeSelection.push_back(object);
    return;
  }
  if (!object) return;
  object->ShowAxes = true;
  ListeSelection.push_back(object);
}

void EditingState::MontreAxesSelection(bool shown) {
  for (TGLBaseSceneObject* o : ListeSelection) o->ShowAxes = shown;
}

void EditingState::RemplitListeObjets() {
  if (!ListeObjets) return;
  ListeObjets->Clear();
  if (GroupeCourant)
    for (const auto& child : GroupeCourant->Children()) ListeObjets->Add(child->Name, child.get());
  if (ObjetSelectionne) ListeObjets->Choose(ObjetSelectionne->Name);
}

void EditingState::Rafraichit() {
  RemplitListeObjets();
  if (MetAJourMenuScene) MetAJourMenuScene();
}

void ChangeEchelleMonde(TGLBaseSceneObject& root, float factor) {
  for (const auto& child : root.Children()) {
    child->Scale.Scale(factor);
    child->Position.Scale(factor);
  }
}

}  // namespace zelmor
