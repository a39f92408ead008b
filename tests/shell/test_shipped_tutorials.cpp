// Every step of every shipped tutorial names forms, controls and menu items that the editor has,
// and the editor answers for those on show.

#include <QAction>
#include <QDirIterator>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

#include "shell/tutorial_targets.h"
#include "shell_fixture.h"
#include "sim_file.h"

namespace zelmor::test {
namespace {

const char* const kAllViews =
    "<Windows>\n"
    "<optWindow_Perspective>144|6|220|220|y</optWindow_Perspective>\n"
    "<optWindow_VueFace>188|251|250|250|y</optWindow_VueFace>\n"
    "<optWindow_VueDroite>188|520|250|250|y</optWindow_VueDroite>\n"
    "<optWindow_VueGauche>460|251|250|250|y</optWindow_VueGauche>\n"
    "<optWindow_VueDessus>460|520|250|250|y</optWindow_VueDessus>\n"
    "</Windows>\n";

QAction* Item(QMenu& menu, const std::string& name) {
  for (QAction* action : menu.actions())
    if (action->objectName().compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
      return action;
  return nullptr;
}

class ShippedTutorials : public ShellTest {
 protected:
  // The target's place in the editor, or the name of what is missing.
  std::string Check(const gidane::Target& target) {
    const TTutorialMessage& request = target.Request;
    QWidget* form = FindForm(request.Name1);
    if (!form) return request.Name1;
    const std::string component = request.Name1 + "." + request.Name2;
    if (target.Kind == "form" || target.Kind == "window") return {};
    if (target.Kind == "control") {
      if (request.Name2 == request.Name1) return {};
      auto* widget = qobject_cast<QWidget*>(FindComponent(*form, request.Name2));
      if (!widget) return component;
      // On show, the editor answers with its place.
      if (widget->isVisible() && !AnswerPlayerRequest(request)) return component + " (no answer)";
      return {};
    }
    QMenu* menu = nullptr;
    if (target.Kind == "submenu") {
      auto* action = qobject_cast<QAction*>(FindComponent(*form, request.Name2));
      menu = action ? action->menu() : nullptr;
    } else {
      menu = qobject_cast<QMenu*>(FindComponent(*form, request.Name2));
    }
    if (!menu) return component;
    if (!Item(*menu, request.Name3)) return component + "." + request.Name3;
    if (!AnswerPlayerRequest(request)) {
      if (target.Kind != "popup") return component + "." + request.Name3 + " (no answer)";
      // A pop-up item has a place only while its menu is on show.
      menu->popup(QPoint(400, 300));
      EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
      const bool answered = AnswerPlayerRequest(request).has_value();
      menu->hide();
      if (!answered) return component + "." + request.Name3 + " (no answer)";
    }
    return {};
  }
};

TEST_F(ShippedTutorials, EveryTargetIsInTheEditor) {
  WriteUserOptions("1", kAllViews);
  TFObjet& window = Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Frame(0.1);
  // A selected cube, as the tutorials have the person make one: the object items of the scene
  // menu show.
  window.NouvelObjet("mo_Cube");
  int targets = 0;
  std::set<std::string> missing;
  QDirIterator files(QString::fromStdString((ShippedData() / "Didacticiel").string()), {"*.sim"},
                     QDir::Files);
  int tutorials = 0;
  while (files.hasNext()) {
    const QString file = files.next();
    ++tutorials;
    const gidane::Tutorial tutorial = gidane::ReadSimFile(file);
    for (const gidane::Step& step : tutorial.Steps)
      for (const gidane::Target& target : step.Targets) {
        ++targets;
        const std::string fault = Check(target);
        if (!fault.empty()) missing.insert(fault);
      }
  }
  EXPECT_EQ(tutorials, 6);
  EXPECT_GT(targets, 40);
  for (const std::string& fault : missing)
    ADD_FAILURE() << "a tutorial names what the editor does not have: " << fault;
}

}  // namespace
}  // namespace zelmor::test
