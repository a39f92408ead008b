/*
 * Holds the constant rows that describe the strip's two toolbars and three drop-down menus, and
 * hands each table out as a span. Every row is a literal aggregate. An empty row `{}` keeps the
 * null name that marks a separator. Each command is a captureless lambda that converts to the
 * plain StripCommand function pointer, so the tables can stay constexpr. The arrays have static
 * storage, so the returned spans stay valid for the program's whole life.
 */
#include "shell/strip_tables.h"

#include "shell/main_controller.h"

namespace zelmor {

namespace {

using C = MainController;

// Images of the undo and redo buttons, after the strip's own.
constexpr int kUndoImage = 19;
constexpr int kRedoImage = 20;

// Buttons appear in the order of these rows. A trailing true makes the five view buttons and the
// animation button checkable. The save button runs the save-as handler. The open button passes
// "mnouvrirtout1", the same name as the last item of the open menu.
constexpr ButtonRow kMainToolbar[] = {
    {"ToolButton_Quitter", 3, StripMenu::kNone, [](C& c) { c.ToolButton_QuitterClick(); }},
    {},
    {"ToolButton_Nouveau", 4, StripMenu::kNone, [](C& c) { c.ToolButton_NouveauClick(); }},
    {"ToolButton_Ouvrir", 5, StripMenu::kOuvrir, [](C& c) { c.OpenCommand("mnouvrirtout1"); }},
    {"ToolButton_Enregistrer", 6, StripMenu::kEnregistrer,
     [](C& c) { c.mnEnregistrerSousClick(); }},
    {},
    // The button itself pops the same menu up at the pointer.
    {"ToolButton_Objet", 7, StripMenu::kObjet},
    {},
    {"ToolButton_Perspective", 8, StripMenu::kNone,
     [](C& c) { c.ToggleView(ViewKind::kPerspective); }, true},
    {"ToolButton_VueFace", 9, StripMenu::kNone, [](C& c) { c.ToggleView(ViewKind::kVueFace); },
     true},
    {"ToolButton_VueGauche", 11, StripMenu::kNone, [](C& c) { c.ToggleView(ViewKind::kVueGauche); },
     true},
    {"ToolButton_VueDroite", 10, StripMenu::kNone, [](C& c) { c.ToggleView(ViewKind::kVueDroite); },
     true},
    {"ToolButton_VueDessus", 12, StripMenu::kNone, [](C& c) { c.ToggleView(ViewKind::kVueDessus); },
     true},
    {},
    {"ToolButton_Anim", 13, StripMenu::kNone, [](C& c) { c.ToolButton_AnimClick(); }, true},
    {},
    {"ToolButton_Config", 18, StripMenu::kNone, [](C& c) { c.ToolButton_ConfigClick(); }},
    // After the buttons of the strip, so their images keep their places.
    {"ToolButton_Annuler", kUndoImage, StripMenu::kNone, [](C& c) { c.UndoClick(); }},
    {"ToolButton_Refaire", kRedoImage, StripMenu::kNone, [](C& c) { c.RedoClick(); }},
};

// The sixth field marks a button disabled from the start; the two rows without a command have only
// their menu, or nothing, to run.
constexpr ButtonRow kHelpToolbar[] = {
    // Enabled once the tutorials menu has items.
    {"ToolButton_Didacticiel", 2, StripMenu::kDidacticiel, nullptr, false, true},
    // Help stays reachable through F1.
    {"ToolButton_Aide", 0, StripMenu::kNone, nullptr, false, true},
    {"ToolButton_APropos", 1, StripMenu::kNone, [](C& c) { c.ToolButton_AProposClick(); }},
};

// Each item hands its own object name to OpenCommand rather than calling a handler of its own.
constexpr ItemRow kOpenMenu[] = {
    {"mnouvrirobjet1", [](C& c) { c.OpenCommand("mnouvrirobjet1"); }},
    {"mnouvriranim1", [](C& c) { c.OpenCommand("mnouvriranim1"); }},
    {"mnouvrirtout1", [](C& c) { c.OpenCommand("mnouvrirtout1"); }},
};

constexpr ItemRow kSaveMenu[] = {
    {"mnEnregistrer", [](C& c) { c.mnEnregistrerClick(); }},
    {"mnEnregistrerSous", [](C& c) { c.mnEnregistrerSousClick(); }},
    {"mnEnregistrerMesh", [](C& c) { c.mnEnregistrerMeshClick(); }},
    {"mnEnregistrerPOV", [](C& c) { c.mnEnregistrerPOVClick(); }},
    {"mnExportGltf", [](C& c) { c.mnExportGltfClick(); }},
    {"mnExportHtml", [](C& c) { c.mnExportHtmlClick(); }},
    {"mnEnregistrerVRML", [](C& c) { c.mnEnregistrerVRMLClick(); }},
    {"mnEnregistrerAvi", [](C& c) { c.mnEnregistrerAviClick(); }},
    {"mnEnregistrerBmps", [](C& c) { c.mnEnregistrerBmpsClick(); }},
};

// The leading separator parts these items from the primitives that come before them in the object
// menu.
constexpr ItemRow kImportMenu[] = {
    {},
    {"mo_ImporterObjet", [](C& c) { c.mo_ImporterObjetClick(); }},
    {"mo_ImporterFichier", [](C& c) { c.mo_ImporterFichierClick(); }},
};

}  // namespace

std::span<const ButtonRow> MainToolbarRows() {
  return kMainToolbar;
}

std::span<const ButtonRow> HelpToolbarRows() {
  return kHelpToolbar;
}

std::span<const ItemRow> OpenMenuRows() {
  return kOpenMenu;
}

std::span<const ItemRow> SaveMenuRows() {
  return kSaveMenu;
}

std::span<const ItemRow> ImportMenuRows() {
  return kImportMenu;
}

}  // namespace zelmor
