#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "scene/scene_object.h"
#include "world/object_list.h"

namespace zelmor {

// The editor's own object clipboard.
struct Clipboard {
  std::string bytes;
  std::int32_t recordCount = 0;
  bool full = false;
};

// What every editing command shares: the world, the editing context, the selection, the busy
// flag, the mouse state of the views and the object list. Owned by the main window.
class EditingState {
 public:
  // GroupeCourant starts at the world; the fixed objects are never selected by a click.
  EditingState(TGLBaseSceneObject& world, std::vector<TGLBaseSceneObject*> fixedObjects);

  TGLBaseSceneObject* World;
  // The editing context: the world or a joined group.
  TGLBaseSceneObject* GroupeCourant;
  // The selected objects in the order of selection, all direct children of GroupeCourant.
  std::vector<TGLBaseSceneObject*> ListeSelection;
  // The main selected object (the first selected); null whenever the selection is empty.
  TGLBaseSceneObject* ObjetSelectionne = nullptr;
  std::vector<TGLBaseSceneObject*> ObjetsFixes;
  Clipboard PressePapiers;

  bool Occupe = false;
  bool ToucheMaj = false;
  bool ToucheC = false;
  // Which use the slider and number dialogs serve: 0 transparency, 1 torus radius, 2 scale all.
  int ModeDialogue = 0;

  glm::vec3 PointReference{0};
  int LastMouseX = 0;
  int LastMouseY = 0;
  bool ClicEnAttente = false;

  // The object chooser, when the UI has one (not owned).
  ObjectList* ListeObjets = nullptr;
  // Brings the scene menu up to date with the selection; filled by the scene menu.
  std::function<void()> MetAJourMenuScene;

  bool IsSelected(const TGLBaseSceneObject& object) const;
  bool IsFixed(const TGLBaseSceneObject& object) const;

  void Deselectionne();
  void Selectionne(TGLBaseSceneObject* object, bool exclusive);
  void MontreAxesSelection(bool shown);
  void RemplitListeObjets();
  // Ends every command that adds, removes, renames or re-parents objects or changes
  // GroupeCourant.
  void Rafraichit();
};

// Multiplies the scale and position of every direct child of root by the factor: applied to the
// world, it scales the whole world about the origin.
void ChangeEchelleMonde(TGLBaseSceneObject& root, float factor);

}  // namespace zelmor
