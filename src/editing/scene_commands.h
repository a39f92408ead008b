#pragma once

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "editing/world_edits.h"

namespace zelmor {

class Dialogs;
class EditorSession;

// Which object commands of the scene menu fit the selection. The separators, the background and
// grid items, select all and scale all are always shown.
struct SceneMenuItems {
  bool properties = false;
  // Colour, texture, transparent texture and transparency.
  bool material = false;
  bool torusRadius = false;
  // Copy, delete and rename.
  bool objectEdits = false;
  bool paste = false;
  bool group = false;
  // Ungroup, ungroup all and join group.
  bool groupEdits = false;
  bool separateFromGroup = false;
  friend bool operator==(const SceneMenuItems&, const SceneMenuItems&) = default;
};
// The rules of MetAJourMenuScene: none, single (one object without children), group (one
// object with children) or several selected objects.
SceneMenuItems VisibleSceneItems(const EditorSession& session);

// True when a picture file can be read as a texture; the editor asks its picture loader.
using PictureCheck = std::function<bool(const std::filesystem::path&)>;

// Each command that changes the world is one undo step and does nothing without a selection.

// The colour dialog, opening at the main object's colour; the chosen colour, opaque, on every
// object with a material in the selected subtrees (their textures go; models lose their
// material library).
void ObjectColor(EditorSession& session, Dialogs& dialogs);
// A picture for every object with a material in the selected subtrees; `transparent` makes
// the colour of the picture's top-left pixel see-through. A picture that cannot be read is
// told and changes nothing.
void ObjectTexture(EditorSession& session, Dialogs& dialogs, bool transparent,
                   const PictureCheck& canRead = {});
// The transparency slider, live on the selected objects (models as a whole); Escape puts every
// value of the opening back and leaves no step.
void Transparency(EditorSession& session, Dialogs& dialogs);
// The torus thickness slider (radii 0.01 to 1.01) on a selected torus; Escape as above.
void ToreMinorRadius(EditorSession& session, Dialogs& dialogs);
// After a confirmation, the selected objects leave the world and the animations.
void DeleteSelection(EditorSession& session, Dialogs& dialogs);
// The input box; the name follows the naming rules (unique, valid). Cancel changes nothing.
void RenameObject(EditorSession& session, Dialogs& dialogs);
// Every object of the editing context becomes selected, in child order.
void SelectAll(EditorSession& session);
// The number dialog scales the whole world live about the origin; Cancel puts it back exactly.
void ScaleAll(EditorSession& session, Dialogs& dialogs);
// Multiplies the position and scale of each placement by the factor: applied to the world's
// children, it scales the whole world about the origin.
void ChangeEchelleMonde(std::vector<std::pair<TGLBaseSceneObject*, Placement>>& placements,
                        float factor);

}  // namespace zelmor
