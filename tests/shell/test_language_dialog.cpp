/*
 * Shows the real language dialog modally, the way the editor does at first start, and drives it
 * with keys and clicks from a zero timer. ChooseFirstLanguage gets the dialog through
 * PersonAtTheDialog, which records the listed names, the starting row and the title before running
 * each test's actions. The tests check that the list gives each language in its own name, that the
 * dialog's texts follow the highlighted row, and which language file is loaded. Clicking,
 * double-clicking, Return and Escape each lead to an expected choice, with Escape keeping the
 * language preselected from the system setting or falling back to English.
 */
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forms/language_dialog.h"
#include "settings/language_choice.h"
#include "settings/language_doc.h"
#include "shell_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

std::filesystem::path ShippedLanguages() {
  // Two folders above the test data, then data/Langues, where the shipped language files are.
  return std::filesystem::path(ZELMOR_TEST_DATA).parent_path().parent_path() / "data" / "Langues";
}

// The person at the screen: the real dialog, shown modally as the editor shows it, with keys
// and clicks sent to it once it is up. What it showed is kept for the checks.
class PersonAtTheDialog : public test::ScriptedDialogs {
 public:
  std::function<void(TLanguageDialog&)> act;
  QStringList items;
  int highlightedAtStart = -1;
  QString titleAtStart;

  std::optional<int> Language(const LanguageRequest& request) override {
    // The zero timer runs once ShowLanguageDialog has entered its modal loop, so the active modal
    // widget is the dialog. The timer waits until the dialog is exposed, records what it shows,
    // then runs the test's actions.
    QTimer::singleShot(0, [this] {
      auto* dialog = dynamic_cast<TLanguageDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
      auto* list = dialog->findChild<QListWidget*>("ListBox_Langues");
      for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
      highlightedAtStart = list->currentRow();
      titleAtStart = dialog->windowTitle();
      act(*dialog);
    });
    return ShowLanguageDialog(nullptr, request);
  }
};

QString Title(TLanguageDialog& dialog) {
  return dialog.windowTitle();
}

TEST(LanguageDialog, OffersTheShippedLanguagesByTheirOwnNamesAndSpeaksTheHighlightedOne) {
  test::EditorApp();
  PersonAtTheDialog person;
  QStringList titles, prompts, buttons;
  person.act = [&](TLanguageDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>("ListBox_Langues");
    auto note = [&] {
      titles << Title(dialog);
      prompts << dialog.findChild<QLabel*>("Label_Langue")->text();
      buttons << dialog.findChild<QPushButton*>("Button_OK")->text();
    };
    note();
    // Up moves from French to English, and the title, prompt and button change to English. Down
    // goes back to French, and Return chooses it.
    QTest::keyClick(list, Qt::Key_Up);
    note();
    QTest::keyClick(list, Qt::Key_Down);
    note();
    QTest::keyClick(list, Qt::Key_Return);
  };
  LanguageDoc document;
  std::string language_file;
  ASSERT_TRUE(
      ChooseFirstLanguage(person, document, ShippedLanguages(), language_file, /*system=*/"fr"));
  EXPECT_EQ(person.items, (QStringList{"English", "Français"}));
  // The system language "fr" preselects the second row, Français.
  EXPECT_EQ(person.highlightedAtStart, 1);
  EXPECT_EQ(titles, (QStringList{"Langue", "Language", "Langue"}));
  EXPECT_EQ(prompts[1], "Choose the language of the texts:");
  EXPECT_EQ(prompts[2], "Choisissez la langue des textes :");
  EXPECT_EQ(buttons[1], "OK");
  EXPECT_EQ(language_file, "Français.xml");
  EXPECT_EQ(document.TextAtPath("Hints\\Language"), "Langue");
}

TEST(LanguageDialog, AClickOrADoubleClickChoosesAndClosingLeavesThePreselectedOne) {
  test::EditorApp();
  struct Case {
    const char* name;
    std::function<void(TLanguageDialog&)> act;
    std::string system;
    std::string loaded;
  };
  const std::vector<Case> cases = {
      {"click then OK",
       [](TLanguageDialog& dialog) {
         auto* list = dialog.findChild<QListWidget*>("ListBox_Langues");
         const QRect english = list->visualItemRect(list->item(0));
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, english.center());
         QTest::mouseClick(dialog.findChild<QPushButton*>("Button_OK"), Qt::LeftButton);
       },
       "fr", "English.xml"},
      {"double click",
       [](TLanguageDialog& dialog) {
         auto* list = dialog.findChild<QListWidget*>("ListBox_Langues");
         const QPoint french = list->visualItemRect(list->item(1)).center();
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, french);
         // A single click selects French first; the double click then chooses it without OK.
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, french);
       },
       "en", "Français.xml"},
      {"escape", [](TLanguageDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, "fr",
       "Français.xml"},
      {"escape, unknown system language",
       [](TLanguageDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, "de",
       "English.xml"},
  };
  for (const Case& c : cases) {
    PersonAtTheDialog person;
    person.act = c.act;
    LanguageDoc document;
    std::string language_file;
    ASSERT_TRUE(ChooseFirstLanguage(person, document, ShippedLanguages(), language_file, c.system))
        << c.name;
    EXPECT_EQ(language_file, c.loaded) << c.name;
    // No message was shown on any of these paths.
    EXPECT_TRUE(person.Messages().empty()) << c.name;
  }
}

}  // namespace
}  // namespace zelmor
