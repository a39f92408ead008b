/*
 * Holds the fixed list of component names that world objects may not bear, and answers whether a
 * name is one of them without regard to ASCII case. ReservedNames hands out the array itself.
 * IsReservedName builds a static hash set of views into the same array on its first call. The set
 * hashes and compares with the no-case text helpers, so each later query costs one look-up and no
 * lowered copy of the name.
 */
#include "world/reserved_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "base/text.h"

namespace zelmor {

namespace {

// String literals viewed in place, so the span returned below and the set's entries point into
// storage that lives for the whole program.
constexpr std::string_view kNames[] = {
    // scene, its objects and the scene-layer components beside it
    "GLScene1", "World", "XYZGrid1", "Target", "GLCamera_Perspective", "GLCamera_VueFace",
    "GLCamera_VueDroite", "GLCamera_VueGauche", "GLCamera_VueDessus", "GLLightSource1",
    "GLMaterialLibrary1", "GLCadencer1", "AVIRecorder1",
    // dialogs and images
    "OpenDialog1", "SaveDialog1", "ColorDialog1", "OpenPictureDialog1", "ImageListBoutons",
    // panels and controls
    "PanelBarreDOutils", "ToolBar1", "ToolBar3", "Panel1", "Panel2", "Panel3", "Panel4",
    "ComboBox1", "CheckBox_X", "CheckBox_Y", "CheckBox_Z", "Label1", "Image1",
    // toolbar buttons
    "ToolButton_Quitter", "ToolButton_Nouveau", "ToolButton_Ouvrir", "ToolButton_Enregistrer",
    "ToolButton_Objet", "ToolButton_Perspective", "ToolButton_VueFace", "ToolButton_VueGauche",
    "ToolButton_VueDroite", "ToolButton_VueDessus", "ToolButton_Anim", "ToolButton_Config",
    "ToolButton_Didacticiel", "ToolButton_Aide", "ToolButton_APropos",
    // menus and their items
    "PopupMenu_Objet", "PopupMenu_Ouvrir", "PopupMenu_Enregistrer", "PopupMenu_Didacticiel",
    "PopupMenu_Scene", "mnouvrirobjet1", "mnouvriranim1", "mnouvrirtout1", "mnEnregistrer",
    "mnEnregistrerSous", "mnEnregistrerMesh", "mnEnregistrerPOV", "mnExportGltf", "mnExportHtml",
    "mnEnregistrerVRML", "mnEnregistrerAvi", "mnEnregistrerBmps", "mnCouleurFond", "mnGrille",
    "mo_Cube", "mo_Sphere", "mo_Cylindre", "mo_Cone", "mo_Tore", "mo_Dodecahedre", "mo_Octahedron",
    "mo_Teapot", "mo_ImporterObjet", "mo_ImporterFichier", "mo_CSG"};

// Case is ignored without a folded copy: every name of a world passes here when it opens.
struct FoldedHash {
  // Must agree with FoldedEqual: names it calls equal, such as "world" and "World", have to hash
  // alike or contains would miss them.
  std::size_t operator()(std::string_view s) const {
    return static_cast<std::size_t>(NoCaseHash(s));
  }
};

struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SameTextNoCase(a, b); }
};

}  // namespace

std::span<const std::string_view> ReservedNames() {
  return kNames;
}

bool IsReservedName(std::string_view name) {
  // Built once, on the first call, and never changed afterwards. Function-local static
  // initialization is thread-safe in standard C++.
  static const std::unordered_set<std::string_view, FoldedHash, FoldedEqual> names(
      std::begin(kNames), std::end(kNames));
  return names.contains(name);
}

}  // namespace zelmor
