#include "world/reserved_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <unordered_set>

namespace zelmor {

namespace {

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
    "mnEnregistrerSous", "mnEnregistrerMesh", "mnEnregistrerPOV", "mnEnregistrerVRML",
    "mnEnregistrerAvi", "mnEnregistrerBmps", "mnCouleurFond", "mnGrille", "mo_Cube", "mo_Sphere",
    "mo_Cylindre", "mo_Cone", "mo_Tore", "mo_Dodecahedre", "mo_Octahedron", "mo_Teapot",
    "mo_ImporterObjet", "mo_ImporterFichier", "mo_CSG"};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::span<const std::string_view> ReservedNames() {
  return kNames;
}

bool IsReservedName(std::string_view name) {
  static const std::unordered_set<std::string> lowered = [] {
    std::unordered_set<std::string> set;
    for (std::string_view n : kNames) set.insert(Lower(n));
    return set;
  }();
  return lowered.contains(Lower(name));
}

}  // namespace zelmor
