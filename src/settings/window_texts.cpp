/*
 * Holds each window's table of language texts: every row ties a widget's object name to a language
 * key and says whether that key sets the widget's hint or its caption. MainWindowTexts and
 * AnimationWindowTexts hand the tables out as spans over static arrays, so callers can keep them
 * for the life of the program. WindowCaptionKey gives a floating window's caption key. The keys
 * are written with a doubled backslash in the source, so "Hints\\Help" is the text Hints\Help at
 * run time.
 */
#include "settings/window_texts.h"

#include <array>

namespace zelmor {

namespace {

// Short aliases keep each table row on one line.
constexpr TextRole kHint = TextRole::kHint;
constexpr TextRole kCaption = TextRole::kCaption;

// The element type and the count are deduced from the initialisers, so adding a row needs no size
// change. Some keys are shared: "Hints\\Save" is both a toolbar hint and a menu caption, and
// "popup\\Undo" is both the undo button's hint and the popup item's caption.
constexpr std::array kMainWindowTexts = {
    WidgetText{"ToolButton_Aide", "Hints\\Help", kHint},
    WidgetText{"ToolButton_APropos", "Hints\\About", kHint},
    WidgetText{"ToolButton_Didacticiel", "Hints\\Tutorials", kHint},
    WidgetText{"ToolButton_Quitter", "Hints\\Exit", kHint},
    WidgetText{"ToolButton_Nouveau", "Hints\\New", kHint},
    WidgetText{"ToolButton_Ouvrir", "Hints\\Open", kHint},
    WidgetText{"ToolButton_Enregistrer", "Hints\\Save", kHint},
    WidgetText{"ToolButton_Objet", "Hints\\AddObject", kHint},
    WidgetText{"ToolButton_Perspective", "Hints\\PerspectiveView", kHint},
    WidgetText{"ToolButton_VueFace", "Hints\\FrontView", kHint},
    WidgetText{"ToolButton_VueDroite", "Hints\\RightView", kHint},
    WidgetText{"ToolButton_VueGauche", "Hints\\LeftView", kHint},
    WidgetText{"ToolButton_VueDessus", "Hints\\TopView", kHint},
    WidgetText{"ToolButton_Anim", "Hints\\Animations", kHint},
    WidgetText{"ToolButton_Config", "Hints\\Setting", kHint},
    WidgetText{"ToolButton_Annuler", "popup\\Undo", kHint},
    WidgetText{"ToolButton_Refaire", "popup\\Redo", kHint},
    WidgetText{"popup_Undo", "popup\\Undo", kCaption},
    WidgetText{"popup_Redo", "popup\\Redo", kCaption},
    WidgetText{"mnouvrirobjet1", "Hints\\OpenObject", kCaption},
    WidgetText{"mnouvriranim1", "Hints\\OpenAnimation", kCaption},
    WidgetText{"mnouvrirtout1", "Hints\\OpenEither", kCaption},
    WidgetText{"mnEnregistrer", "Hints\\Save", kCaption},
    WidgetText{"mnEnregistrerSous", "Hints\\SaveAs", kCaption},
    WidgetText{"mnEnregistrerMesh", "Hints\\ExportAsMesh", kCaption},
    WidgetText{"mnEnregistrerVRML", "Hints\\ExportAsVRML", kCaption},
    WidgetText{"mnEnregistrerPOV", "Hints\\ExportAsPOV", kCaption},
    WidgetText{"mnExportGltf", "Hints\\ExportAsGltf", kCaption},
    WidgetText{"mnExportHtml", "Hints\\ExportAsHtml", kCaption},
    WidgetText{"mnEnregistrerAvi", "Hints\\ExportAsAVI", kCaption},
    WidgetText{"mnEnregistrerBmps", "Hints\\ExportAsBMP", kCaption},
    WidgetText{"mnCouleurFond", "Hints\\ChooseBackColor", kCaption},
    WidgetText{"mnGrille", "Hints\\ShowHideGrid", kCaption},
    WidgetText{"popup_Properties", "popup\\Properties", kCaption},
    WidgetText{"popup_ObjectColor", "popup\\ObjectColor", kCaption},
    WidgetText{"popup_ObjectTexture", "popup\\ObjectTexture", kCaption},
    WidgetText{"popup_TransparentTexture", "popup\\TransparentTexture", kCaption},
    WidgetText{"popup_Transparency", "popup\\Transparency", kCaption},
    WidgetText{"popup_ToreMinorRadius", "popup\\ToreMinorRadius", kCaption},
    WidgetText{"popup_Copy", "popup\\Copy", kCaption},
    WidgetText{"popup_Paste", "popup\\Paste", kCaption},
    WidgetText{"popup_Delete", "popup\\Delete", kCaption},
    WidgetText{"popup_Rename", "popup\\Rename", kCaption},
    WidgetText{"popup_Group", "popup\\Group", kCaption},
    WidgetText{"popup_Ungroup", "popup\\Ungroup", kCaption},
    WidgetText{"popup_UngroupAll", "popup\\UngroupAll", kCaption},
    WidgetText{"popup_JoinGroup", "popup\\JoinGroup", kCaption},
    WidgetText{"popup_SeparateFromGroup", "popup\\SeparateFromGroup", kCaption},
    WidgetText{"popup_SelectAll", "popup\\SelectAll", kCaption},
    WidgetText{"popup_ScaleAll", "popup\\ScaleAll", kCaption},
    WidgetText{"mo_Cube", "MenuObjet\\Cube", kCaption},
    WidgetText{"mo_Sphere", "MenuObjet\\Sphere", kCaption},
    WidgetText{"mo_Cylindre", "MenuObjet\\Cylindre", kCaption},
    WidgetText{"mo_Cone", "MenuObjet\\Cone", kCaption},
    WidgetText{"mo_Tore", "MenuObjet\\Tore", kCaption},
    WidgetText{"mo_Dodecahedre", "MenuObjet\\Dodecahedre", kCaption},
    WidgetText{"mo_Octahedron", "MenuObjet\\Octahedron", kCaption},
    WidgetText{"mo_Teapot", "MenuObjet\\Teapot", kCaption},
    WidgetText{"mo_ImporterObjet", "MenuObjet\\ImportObject", kCaption},
    WidgetText{"mo_ImporterFichier", "MenuObjet\\ImportFile", kCaption},
};

// ToolButton_Quitter also appears in the main table; each table belongs to a different window, so
// the two rows do not clash. "Animations\\AddFrame" and "Animations\\UpdateFrame" each serve as
// both a button hint and a menu caption.
constexpr std::array kAnimationWindowTexts = {
    WidgetText{"ToolButton_Quitter", "Animations\\Close", kHint},
    WidgetText{"ToolButton_Lecture", "Animations\\Read", kHint},
    WidgetText{"ToolButton_Stop", "Animations\\Stop", kHint},
    WidgetText{"ToolButton_AjouteFrame", "Animations\\AddFrame", kHint},
    WidgetText{"ToolButton_MetAJourFrame", "Animations\\UpdateFrame", kHint},
    WidgetText{"TrackBar1", "Animations\\Speed", kHint},
    WidgetText{"PMTV_NouvelleAnimation", "Animations\\NewAnimation", kCaption},
    WidgetText{"PMTV_AjouteFrame", "Animations\\AddFrame", kCaption},
    WidgetText{"PMTV_MetAJourFrame", "Animations\\UpdateFrame", kCaption},
    WidgetText{"PMTV_Suivante", "Animations\\ChooseNextAnimation", kCaption},
    WidgetText{"PMTV_Enboucle", "Animations\\Loop", kCaption},
    WidgetText{"PMTV_ChoisirUnSon", "Animations\\ChooseSound", kCaption},
    WidgetText{"PMTV_SupprimerLeSon", "Animations\\DeleteSound", kCaption},
    WidgetText{"PMTV_Duree", "Animations\\FramesLength", kCaption},
    WidgetText{"PMTV_Supprimer", "Animations\\Delete", kCaption},
    WidgetText{"PMTV_SupprimeTout", "Animations\\DeleteAll", kCaption},
    WidgetText{"PMTV_DvelopperTout", "Animations\\ExpandAll", kCaption},
    WidgetText{"PMTV_RduitTout", "Animations\\CollapseAll", kCaption},
};

}  // namespace

// The constexpr array has static storage, so the returned span never dangles.
std::span<const WidgetText> MainWindowTexts() {
  return kMainWindowTexts;
}

std::span<const WidgetText> AnimationWindowTexts() {
  return kAnimationWindowTexts;
}

// The view windows use the same keys as the toolbar buttons' hints, so a view's caption reads the
// same as the hint of the button for that view. The switch has no default, so a new enumerator can
// be reported by the compiler as unhandled.
std::string_view WindowCaptionKey(OptionWindow window) {
  switch (window) {
    case OptionWindow::kPerspective:
      return "Hints\\PerspectiveView";
    case OptionWindow::kVueDessus:
      return "Hints\\TopView";
    case OptionWindow::kVueDroite:
      return "Hints\\RightView";
    case OptionWindow::kVueFace:
      return "Hints\\FrontView";
    case OptionWindow::kVueGauche:
      return "Hints\\LeftView";
    case OptionWindow::kAnim:
      return "Hints\\Animations";
  }
  // This is reached only for a value outside the six cases, such as a cast integer, and gives an
  // empty view.
  return {};
}

}  // namespace zelmor
