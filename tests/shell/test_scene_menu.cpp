/*
 * Tests the editor's scene menu through a started shell window: its layout and captions, which
 * object commands are visible for each selection, and deleting with a confirmation and undoing it.
 * Commands are run by finding a QAction by object name and triggering it, so every step goes
 * through the window's own actions. Events are processed after each trigger and before visibility
 * is read, so that menu refreshes have run by the time a check is made. Dialog answers are queued
 * before the action that asks for them.
 */
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include "editing/clipboard_commands.h"
#include "editing/editor_session.h"
#include "editing/group_commands.h"
#include "editing/session_writes.h"
#include "editing/world_edits.h"
#include "shell_fixture.h"

namespace zelmor {
namespace {

class SceneMenuWindow : public test::ShellTest {
 protected:
  // User options are written before Start, so that the window starts from them.
  TFObjet& StartEditor() {
    WriteUserOptions("0", "");
    return Start();
  }
  // ASSERT_NE in this void helper only leaves the helper; the failure message carries the action
  // name. Processing events afterwards lets the trigger's effects settle before the caller checks
  // them.
  void Trigger(TFObjet& window, const char* action) {
    auto* item = window.findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    item->trigger();
    QCoreApplication::processEvents();
  }
  // The object commands the scene menu shows, in menu order.
  static std::vector<std::string> Shown(TFObjet& window) {
    // Pending events are processed first, so the visibility read below reflects the latest
    // selection.
    QCoreApplication::processEvents();
    std::vector<std::string> names;
    for (QAction* action : window.Controller().SceneMenu()->actions()) {
      const std::string name = action->objectName().toStdString();
      // Only visible actions with the "popup_" prefix count, apart from Undo and Redo. Separators
      // and the "mn" items drop out this way. substr(6) strips the six-character prefix, so
      // "popup_Copy" becomes "Copy".
      if (action->isVisible() && name.rfind("popup_", 0) == 0 && name != "popup_Undo" &&
          name != "popup_Redo")
        names.push_back(name.substr(6));
    }
    return names;
  }
};

TEST_F(SceneMenuWindow, ItemsInTheirOrderWithTheirCaptions) {
  TFObjet& window = StartEditor();
  std::vector<std::string> all;
  for (QAction* action : window.Controller().SceneMenu()->actions())
    all.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
  EXPECT_EQ(all, (std::vector<std::string>{"popup_Undo",
                                           "popup_Redo",
                                           "-",
                                           "mnCouleurFond",
                                           "mnGrille",
                                           "-",
                                           "popup_Properties",
                                           "popup_ObjectColor",
                                           "popup_ObjectTexture",
                                           "popup_TransparentTexture",
                                           "popup_Transparency",
                                           "popup_ToreMinorRadius",
                                           "-",
                                           "popup_Copy",
                                           "popup_Paste",
                                           "popup_Delete",
                                           "popup_Rename",
                                           "-",
                                           "popup_Group",
                                           "popup_Ungroup",
                                           "popup_UngroupAll",
                                           "popup_JoinGroup",
                                           "popup_SeparateFromGroup",
                                           "-",
                                           "popup_SelectAll",
                                           "popup_ScaleAll"}));
  EXPECT_EQ(window.findChild<QAction*>("popup_ToreMinorRadius")->text(), "Torus thickness");
}

// Which items MetAJourMenuScene shows for each selection, through the editor's own menus.
TEST_F(SceneMenuWindow, ShowsExactlyTheItemsThatFitTheSelection) {
  TFObjet& window = StartEditor();
  EditorSession& session = window.Session();
  const std::vector<std::string> always{"SelectAll", "ScaleAll"};
  // With nothing selected, only the two whole-world commands are visible.
  EXPECT_EQ(Shown(window), always);  // nothing selected

  // After mo_Cube, the new cube is the main selection. The reference is kept for the parent check
  // at the end.
  Trigger(window, "mo_Cube");
  TGLBaseSceneObject& cube = *Write(session).Selected().Main();
  EXPECT_EQ(Shown(window), (std::vector<std::string>{"Properties", "ObjectColor", "ObjectTexture",
                                                     "TransparentTexture", "Transparency", "Copy",
                                                     "Delete", "Rename", "SelectAll", "ScaleAll"}));
  // A torus adds ToreMinorRadius, the only item that depends on the object's kind.
  Trigger(window, "mo_Tore");
  TGLBaseSceneObject& torus = *Write(session).Selected().Main();
  EXPECT_EQ(Shown(window),
            (std::vector<std::string>{"Properties", "ObjectColor", "ObjectTexture",
                                      "TransparentTexture", "Transparency", "ToreMinorRadius",
                                      "Copy", "Delete", "Rename", "SelectAll", "ScaleAll"}));
  Trigger(window, "popup_SelectAll");
  EXPECT_EQ(Write(session).Selected().Size(), 2u);
  // With two objects selected, Properties is hidden and Group appears.
  const std::vector<std::string> several{
      "ObjectColor", "ObjectTexture", "TransparentTexture", "Transparency", "Copy", "Delete",
      "Rename",      "Group",         "SelectAll",          "ScaleAll"};
  EXPECT_EQ(Shown(window), several);
  Trigger(window, "popup_Copy");
  // The copy alone offers Paste: no other change refreshes the menu here.
  EXPECT_EQ(Shown(window),
            (std::vector<std::string>{"ObjectColor", "ObjectTexture", "TransparentTexture",
                                      "Transparency", "Copy", "Paste", "Delete", "Rename", "Group",
                                      "SelectAll", "ScaleAll"}));
  // Grouping leaves one top-level object, so the Ungroup, UngroupAll and JoinGroup items appear.
  Trigger(window, "popup_Group");
  ASSERT_EQ(Write(session).World().Count(), 1);
  EXPECT_EQ(Shown(window), (std::vector<std::string>{
                               "Properties", "ObjectColor", "ObjectTexture", "TransparentTexture",
                               "Transparency", "Copy", "Paste", "Delete", "Rename", "Ungroup",
                               "UngroupAll", "JoinGroup", "SelectAll", "ScaleAll"}));
  // After JoinGroup, no object commands show, only Paste and SeparateFromGroup besides the two
  // fixed items.
  Trigger(window, "popup_JoinGroup");
  EXPECT_EQ(Shown(window),
            (std::vector<std::string>{"Paste", "SeparateFromGroup", "SelectAll", "ScaleAll"}));
  // The torus is selected directly, not through an action; Shown's event processing is what
  // refreshes the menu.
  Write(session).Selected().Select(&torus, true);
  EXPECT_EQ(Shown(window), (std::vector<std::string>{
                               "Properties", "ObjectColor", "ObjectTexture", "TransparentTexture",
                               "Transparency", "ToreMinorRadius", "Copy", "Paste", "Delete",
                               "Rename", "SeparateFromGroup", "SelectAll", "ScaleAll"}));
  // Separating makes the world the current group again, and the cube and torus end up under the
  // same parent.
  Trigger(window, "popup_SeparateFromGroup");
  EXPECT_EQ(Write(session).State().GroupeCourant(), &Write(session).World());
  EXPECT_EQ(Shown(window), (std::vector<std::string>{"Paste", "SelectAll", "ScaleAll"}));
  EXPECT_EQ(cube.Parent(), torus.Parent());
}

TEST_F(SceneMenuWindow, DeleteFromTheMenuAsksAndUndoBringsItBack) {
  TFObjet& window = StartEditor();
  Trigger(window, "mo_Cube");
  // Declining the confirmation leaves the cube in place; the second Delete, answered yes, removes
  // it.
  dialogs_.Queue(false);
  Trigger(window, "popup_Delete");
  EXPECT_EQ(Write(window.Session()).World().Count(), 1);
  dialogs_.Queue(true);
  Trigger(window, "popup_Delete");
  EXPECT_EQ(Write(window.Session()).World().Count(), 0);
  EXPECT_EQ(Shown(window), (std::vector<std::string>{"SelectAll", "ScaleAll"}));
  // Undo brings the cube back. AllAnswered confirms that both queued answers were used.
  Trigger(window, "popup_Undo");
  EXPECT_EQ(Write(window.Session()).World().Count(), 1);
  EXPECT_TRUE(dialogs_.AllAnswered());
}

}  // namespace
}  // namespace zelmor
