// Every step of every shipped tutorial names forms, controls and menu items that the editor has,
// and the editor answers for those on show; played by the real player from the tutorials menu,
// every step that points somewhere gets its pointer placed.

#include <QAction>
#include <QDirIterator>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "shell/tutorial_link.h"
#include "shell/tutorial_targets.h"
#include "shell_fixture.h"
#include "sim_file.h"
#include "support/run_zelmor.h"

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
  window.Controller().NouvelObjet("mo_Cube");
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

namespace zelmor::test {
namespace {

// Both languages' menus, each tutorial played by gidane walking its steps: the editor as the
// tutorials leave it (views and animation window open, a cube selected) places a pointer for
// every step that names a target.
TEST_F(ShippedTutorials, PlayedFromTheMenuEveryStepPointsSomewhere) {
  WriteUserOptions("1", kAllViews);
  const std::filesystem::path trace = dir_ / "trace.txt";
  const std::filesystem::path player = dir_ / "player.sh";
  WriteFile(player, "#!/bin/sh\nexec '" + (ZelmorExecutable().parent_path() / "gidane").string() +
                        "' --trace '" + trace.string() + "' --walk \"$@\"\n");
  std::filesystem::permissions(player, std::filesystem::perms::owner_all);
  qputenv(kTutorialPlayerVariable, QByteArray::fromStdString(player.string()));
  // The program folder holds the shipped tutorials and their files.
  std::filesystem::copy(ShippedData() / "Didacticiel", program_ / "Didacticiel",
                        std::filesystem::copy_options::recursive);
  TFObjet& window = Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.Controller().Tutorials().ConnectTimeoutMs = 15000;
  window.Controller().ToolButton_AnimClick();
  window.Controller().NouvelObjet("mo_Cube");
  auto* menu = window.findChild<QMenu*>("PopupMenu_Didacticiel");
  int played = 0;
  // The first frame makes the English menu; choosing French makes it again.
  Frame(0.1);
  for (const char* language : {"English.xml",
                               "Fran\xC3\xA7"
                               "ais.xml"}) {
    if (played > 0) {
      dialogs_.Queue(program_ / "Langues" / language);
      window.Controller().ChooseLanguage();
    }
    ASSERT_EQ(menu->actions().size(), 3);
    for (QAction* item : menu->actions()) {
      const int ends = played + 1;
      item->trigger();
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            std::istringstream lines(ReadFile(trace));
            int count = 0;
            for (std::string line; std::getline(lines, line);) count += line == "exit";
            return count >= ends;
          },
          30000))
          << item->text().toStdString();
      // The editor has read the player's goodbye before the next tutorial is chosen, as a
      // person's click would come after it.
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return !window.Controller().Tutorials().PlayerKnown(); }, 10000));
      ++played;
    }
  }
  EXPECT_EQ(played, 6);
  // Each step's lines: a pointer placed, or none for a step without targets.
  std::istringstream lines(ReadFile(trace));
  std::string tutorial;
  int step = 0;
  bool hasTargets = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string first = line.substr(0, line.find('\t'));
    if (first == "play") tutorial = line.substr(5);
    if (first == "step") step = std::stoi(line.substr(5));
    if (first == "answer" || first == "none") hasTargets = true;
    if (first == "error") ADD_FAILURE() << line;
    if (first == "pointer") {
      if (line == "pointer\tnone" && hasTargets)
        ADD_FAILURE() << tutorial << ", step " << step << ": no target on the screen";
      hasTargets = false;
    }
  }
}

}  // namespace
}  // namespace zelmor::test
