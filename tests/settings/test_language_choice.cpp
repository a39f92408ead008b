/*
 * Tests the first-run choice of a language. InstalledLanguages reads every XML file of the
 * languages folder for its own name, code, title and OK text. SystemLanguageCode takes a
 * two-letter code from the locale variables, reading them through a lookup function it is given.
 * PreselectedLanguage gives the index to highlight, and ChooseFirstLanguage shows the list through
 * a language dialog and loads the pick into a LanguageDoc. Before each fixture test, FirstLanguage
 * writes English.xml and Français.xml into a Langues folder.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "settings/language_choice.h"
#include "settings/language_doc.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

using test::ScriptedDialogs;
using test::TempDir;
using test::WriteFile;

// Each file names itself, gives its code and puts a leading ampersand before its OK text, so the
// listing can be checked for stripping it.
std::string LanguageFile(const std::string& own_name, const std::string& code,
                         const std::string& title) {
  return "<?xml version=\"1.0\"?>\n<Language>\n  <Title>Zelmor</Title>\n"
         "  <LanguageName>" +
         own_name + "</LanguageName>\n  <LanguageCode>" + code +
         "</LanguageCode>\n  <Hints>\n    <Language>" + title +
         "</Language>\n    <OK>&OK</OK>\n  </Hints>\n</Language>\n";
}

// A languages folder as shipped, plus what a damaged installation may hold.
class FirstLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    WriteFile(folder_ / "English.xml", LanguageFile("English", "en", "Language"));
    WriteFile(folder_ / "Français.xml", LanguageFile("Français", "FR", "Langue"));
  }
  TempDir dir_;
  // Built from dir_, which is declared first, so it is set up after the TempDir exists.
  std::filesystem::path folder_ = dir_ / "Langues";
};

// Deutsch.xml holds no element and is left out. Italiano.xml parses but lacks LanguageName and
// LanguageCode, so it keeps its file name without ".xml" and an empty code. Codes come back in
// lower case ("FR" gives "fr"), and "&OK" comes back as "OK".
TEST_F(FirstLanguage, ListsTheReadableFilesByTheirOwnNames) {
  WriteFile(folder_ / "Deutsch.xml", "not a language file");
  WriteFile(folder_ / "Italiano.xml", "<?xml version=\"1.0\"?>\n<L><Title>Zelmor</Title></L>\n");
  const std::vector<InstalledLanguage> languages = InstalledLanguages(folder_);
  ASSERT_EQ(languages.size(), 3u);
  EXPECT_EQ(languages[0].OwnName, "English");
  EXPECT_EQ(languages[1].OwnName, "Français");
  EXPECT_EQ(languages[1].FileName, "Français.xml");
  EXPECT_EQ(languages[1].Code, "fr");
  EXPECT_EQ(languages[1].Title, "Langue");
  EXPECT_EQ(languages[1].OkText, "OK");
  // No name of its own: its file's.
  EXPECT_EQ(languages[2].OwnName, "Italiano");
  EXPECT_EQ(languages[2].Code, "");
  EXPECT_TRUE(InstalledLanguages(dir_ / "missing").empty());
}

// In these cases a non-empty LC_ALL beats LC_MESSAGES, which beats LANG. The code is the part
// before the underscore. The first entry of LANGUAGE wins, but only when the locale is not C or
// POSIX, and C, POSIX or no variables at all give an empty code.
TEST(SystemLanguageCode, ReadsTheMessagesLocaleAsGettextDoes) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string code;
  };
  const std::vector<Case> cases = {
      {{{"LANG", "fr_FR.UTF-8"}}, "fr"},
      {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "fr_CA.UTF-8"}}, "fr"},
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LC_ALL", "en_US.UTF-8"}}, "en"},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:en"}}, "fr"},
      // LANGUAGE counts only beside a real locale.
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{{"LC_ALL", ""}, {"LANG", "fr"}}, "fr"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // Answers as getenv does: null for a variable that is not set.
    const auto variable = [&c](const char* name) -> const char* {
      const auto found = c.variables.find(name);
      return found == c.variables.end() ? nullptr : found->second.c_str();
    };
    std::string described;
    // Lists the case's variables so a failure shows which ones were set.
    for (const auto& [name, value] : c.variables) described += name + "=" + value + " ";
    EXPECT_EQ(SystemLanguageCode(variable), c.code) << described;
  }
}

// The index of the language whose code matches is returned. With no match, or an empty code, the
// result is 0, English's index in this folder.
TEST_F(FirstLanguage, PreselectsTheSystemsLanguageElseEnglish) {
  const std::vector<InstalledLanguage> languages = InstalledLanguages(folder_);
  EXPECT_EQ(PreselectedLanguage(languages, "fr"), 1u);
  EXPECT_EQ(PreselectedLanguage(languages, "en"), 0u);
  EXPECT_EQ(PreselectedLanguage(languages, "de"), 0u);
  EXPECT_EQ(PreselectedLanguage(languages, ""), 0u);
}

// The answer is either the picked index or a closed dialog. When closed, the preselected language
// is loaded, so the system's code decides it. The dialog gets the own names and titles in listing
// order with the preselected index. Since each file's LanguageName equals its file stem, adding
// ".xml" must give the loaded file.
TEST_F(FirstLanguage, LoadsTheChosenLanguageOrThePreselectedOneWhenClosed) {
  struct Case {
    ScriptedDialogs::Answer answer;
    std::string system;
    std::string loaded;
  };
  const std::vector<Case> cases = {
      {1, "en", "Français.xml"},
      {0, "fr", "English.xml"},
      {ScriptedDialogs::Cancel{}, "fr", "Français.xml"},
      {ScriptedDialogs::Cancel{}, "de", "English.xml"},
  };
  for (const Case& c : cases) {
    ScriptedDialogs dialogs;
    dialogs.Queue(c.answer);
    LanguageDoc document;
    std::string language_file = "Français.xml";
    EXPECT_TRUE(ChooseFirstLanguage(dialogs, document, folder_, language_file, c.system));
    EXPECT_EQ(language_file, c.loaded) << c.system;
    EXPECT_EQ(document.TextAtPath("LanguageName") + ".xml", c.loaded);
    ASSERT_EQ(dialogs.LanguageRequests().size(), 1u);
    const LanguageRequest& asked = dialogs.LanguageRequests()[0];
    EXPECT_EQ(asked.names, (std::vector<std::string>{"English", "Français"}));
    EXPECT_EQ(asked.titles, (std::vector<std::string>{"Language", "Langue"}));
    EXPECT_EQ(asked.selected, c.system == "fr" ? 1 : 0);
  }
}

TEST_F(FirstLanguage, ChangesNothingWithoutALanguageOrWhenTheChosenFileFails) {
  ScriptedDialogs none;
  LanguageDoc document;
  std::string language_file = "Français.xml";
  // Without a languages folder there is nothing to offer: false is returned and no dialog is
  // shown.
  EXPECT_FALSE(ChooseFirstLanguage(none, document, dir_ / "missing", language_file, "fr"));
  EXPECT_TRUE(none.Asked().empty());

  // The file goes bad between the listing and the choice.
  class Spoiler : public ScriptedDialogs {
   public:
    std::filesystem::path file;
    // Empties the file just before giving the queued answer, so the listing succeeded but loading
    // the chosen file fails.
    std::optional<int> Language(const LanguageRequest& request) override {
      WriteFile(file, "");
      return ScriptedDialogs::Language(request);
    }
  } spoiler;
  spoiler.file = folder_ / "English.xml";
  spoiler.Queue(0);
  // The failed load returns false, keeps the earlier setting and reports the chosen file once.
  EXPECT_FALSE(ChooseFirstLanguage(spoiler, document, folder_, language_file, "en"));
  EXPECT_EQ(language_file, "Français.xml");
  ASSERT_EQ(spoiler.Messages().size(), 1u);
  EXPECT_NE(spoiler.Messages()[0].find("English.xml"), std::string::npos);
}

}  // namespace
}  // namespace zelmor
