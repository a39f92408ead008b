/*
 * Tests the language layer. LanguageDoc loads an XML language file and answers TextAtPath lookups
 * by backslash-separated element paths. LoadLanguage picks a file at start-up and falls back when
 * it cannot. ListLanguages lists a folder, ChooseLanguage asks for a file through ScriptedDialogs,
 * and the composite-text helpers build status, caption and message strings from any Texts source.
 * Every test builds its files inside a TempDir. LanguageFile writes a small document whose Title
 * is its argument, so a test can tell from Title which file was loaded.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/file_error.h"
#include "settings/language_doc.h"
#include "settings/language_texts.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/texts.h"

namespace zelmor {
namespace {

using test::ScriptedDialogs;
using test::TempDir;
using test::WriteFile;

std::string LanguageFile(const std::string& title) {
  // The root is named Whatever, so lookups must not depend on the root's name. The bare ampersand
  // in Language must come back unchanged, and the lines end in CRLF.
  return "<?xml version=\"1.0\"?>\r\n<Whatever>\r\n  <Title>" + title +
         "</Title>\r\n  <Hints>\r\n    <Language>&Langue</Language>\r\n  </Hints>\r\n"
         "</Whatever>\r\n";
}

// Lookups are case-sensitive and start below the root. A missing key gives empty text, and so does
// an element such as Hints that holds children rather than text.
TEST(LanguageDoc, LooksKeysUpByExactPathUnderAnyRoot) {
  TempDir dir;
  WriteFile(dir / "a.xml", LanguageFile("Zelmor"));
  LanguageDoc doc;
  // A freshly built document holds no texts.
  EXPECT_TRUE(doc.IsEmpty());
  doc.LoadFromFile(dir / "a.xml");
  // The texts are read through the Texts base, so LanguageDoc must serve wherever a Texts source
  // is taken.
  const Texts& texts = doc;
  EXPECT_EQ(texts.TextAtPath("Title"), "Zelmor");
  EXPECT_EQ(texts.TextAtPath("Hints\\Language"), "&Langue");
  EXPECT_EQ(texts.TextAtPath("hints\\language"), "");
  EXPECT_EQ(texts.TextAtPath("Hints\\Missing"), "");
  EXPECT_EQ(texts.TextAtPath("Hints"), "");
}

TEST(LanguageDoc, AFailedLoadKeepsTheTextsAndAnEmptyFileToo) {
  TempDir dir;
  WriteFile(dir / "a.xml", LanguageFile("A"));
  WriteFile(dir / "empty.xml", "");
  WriteFile(dir / "junk.xml", "no element here");
  LanguageDoc doc;
  // With nothing loaded yet, an empty file is a failure and throws FileError.
  EXPECT_THROW(doc.LoadFromFile(dir / "empty.xml"), FileError);  // nothing to keep yet
  doc.LoadFromFile(dir / "a.xml");
  // Once texts are loaded, an empty file throws nothing and the earlier texts stay.
  doc.LoadFromFile(dir / "empty.xml");
  EXPECT_EQ(doc.TextAtPath("Title"), "A");
  // Content without any element, and a file that does not exist, both still throw, and the texts
  // of a.xml survive both.
  EXPECT_THROW(doc.LoadFromFile(dir / "junk.xml"), FileError);
  EXPECT_THROW(doc.LoadFromFile(dir / "missing.xml"), FileError);
  EXPECT_EQ(doc.TextAtPath("Title"), "A");
}

// Which file start-up ends with, given the files of the languages folder.
struct FallbackCase {
  // Label shown by SCOPED_TRACE when a case fails.
  std::string name;
  // Files written into the Langues folder for this case, each with its own name as Title.
  std::vector<std::string> present;
  // The name passed to LoadLanguage as the asked file.
  std::string asked;
  std::string loaded;  // empty: no texts
  // Whether LoadLanguage must return a message, which must then name the asked file.
  bool message;
};

// The cases fix the order: the asked file if the folder holds it, then Français.xml, then
// English.xml, then no texts at all. Only the final component of the asked name is looked up, and
// only inside the folder. For example, "/elsewhere/Deutsch.xml" loads Langues/Deutsch.xml with no
// message, while "../Deutsch.xml" and ".." name nothing the folder holds.
TEST(LanguageDoc, StartUpFallsBackToTheShippedLanguagesThenToEmptyTexts) {
  const FallbackCase cases[] = {
      {"asked file present", {"Deutsch.xml", "English.xml"}, "Deutsch.xml", "Deutsch.xml", false},
      {"asked file missing", {"Français.xml", "English.xml"}, "Deutsch.xml", "Français.xml", true},
      {"default missing", {"English.xml"}, "Français.xml", "English.xml", true},
      {"English missing", {"Français.xml"}, "English.xml", "Français.xml", true},
      {"folder in the name", {"English.xml"}, "../Deutsch.xml", "English.xml", true},
      {"name from a path", {"Deutsch.xml"}, "/elsewhere/Deutsch.xml", "Deutsch.xml", false},
      {"dot dot", {"Français.xml"}, "..", "Français.xml", true},
      {"nothing readable", {}, "Français.xml", "", true},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir / "Langues");
    for (const std::string& file : c.present) WriteFile(dir / "Langues" / file, LanguageFile(file));
    // This file sits where "../Deutsch.xml" would lead from Langues, so a Title of "outside" would
    // show a name escaping the folder.
    WriteFile(dir / "Deutsch.xml", LanguageFile("outside"));  // must never be read
    LanguageDoc doc;
    WriteFile(dir / "old.xml", LanguageFile("old"));
    // Other texts are loaded first, so each case shows that LoadLanguage replaces them. In the
    // last case the Title must even become empty.
    doc.LoadFromFile(dir / "old.xml");

    const LanguageLoad load = LoadLanguage(doc, dir / "Langues", c.asked);
    EXPECT_EQ(load.LoadedFile, c.loaded);
    EXPECT_EQ(doc.TextAtPath("Title"), c.loaded);
    EXPECT_EQ(load.Message.empty(), !c.message) << load.Message;
    if (c.message) {
      // The message must hold the asked file's final component. For "/elsewhere/Deutsch.xml" that
      // is "Deutsch.xml".
      const std::string name = std::filesystem::path(c.asked).filename().string();
      EXPECT_NE(load.Message.find(name), std::string::npos) << load.Message;
    }
  }
}

// Only regular files whose extension is xml in any case are listed, so the text file and the
// folder named folder.xml are left out. The display name is the file name without its extension,
// and a missing folder gives an empty list.
TEST(LanguageDoc, ListsTheLanguageFilesByDisplayName) {
  TempDir dir;
  WriteFile(dir / "Français.xml", LanguageFile("F"));
  WriteFile(dir / "English.XML", LanguageFile("E"));
  WriteFile(dir / "notes.txt", "");
  std::filesystem::create_directory(dir / "folder.xml");
  const std::vector<LanguageEntry> entries = ListLanguages(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].FileName, "English.XML");
  EXPECT_EQ(entries[0].DisplayName, "English");
  EXPECT_EQ(entries[1].FileName, "Français.xml");
  EXPECT_EQ(entries[1].DisplayName, "Français");
  EXPECT_TRUE(ListLanguages(dir / "missing").empty());
}

// The dialog returns a file from another folder, but only its name is kept and the file is loaded
// from Langues. The Title "Deutsch" rather than "elsewhere" proves this. The dialog's title reads
// "Langue" while its filter keeps "&Langue" as the loaded file holds it, and the dialog starts in
// the languages folder.
TEST(ChooseLanguage, LoadsTheChosenNameFromTheLanguagesFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Langues");
  std::filesystem::create_directories(dir / "elsewhere");
  WriteFile(dir / "Langues" / "Français.xml", LanguageFile("Français"));
  WriteFile(dir / "Langues" / "Deutsch.xml", LanguageFile("Deutsch"));
  WriteFile(dir / "elsewhere" / "Deutsch.xml", LanguageFile("elsewhere"));
  LanguageDoc doc;
  doc.LoadFromFile(dir / "Langues" / "Français.xml");
  std::string language = "Français.xml";

  ScriptedDialogs dialogs;
  dialogs.Queue(std::filesystem::path(dir / "elsewhere" / "Deutsch.xml"));
  EXPECT_TRUE(ChooseLanguage(dialogs, doc, dir / "Langues", language));
  EXPECT_EQ(language, "Deutsch.xml");
  EXPECT_EQ(doc.TextAtPath("Title"), "Deutsch");
  ASSERT_EQ(dialogs.FileRequests().size(), 1u);
  EXPECT_EQ(dialogs.FileRequests()[0].title, "Langue");
  EXPECT_EQ(dialogs.FileRequests()[0].filter, "&Langue (*.xml)|*.xml");
  EXPECT_EQ(dialogs.FileRequests()[0].initialFolder, dir / "Langues");

  // Cancelled, then a name the languages folder does not hold: nothing changes.
  dialogs.Queue(ScriptedDialogs::Cancel{});
  // Cancelling returns false and shows no message, since only one message is counted below.
  EXPECT_FALSE(ChooseLanguage(dialogs, doc, dir / "Langues", language));
  dialogs.Queue(std::filesystem::path(dir / "elsewhere" / "Italiano.xml"));
  // A chosen name that Langues lacks returns false and reports that name once. The setting and the
  // loaded texts stay as they were.
  EXPECT_FALSE(ChooseLanguage(dialogs, doc, dir / "Langues", language));
  EXPECT_EQ(language, "Deutsch.xml");
  EXPECT_EQ(doc.TextAtPath("Title"), "Deutsch");
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_NE(dialogs.Messages()[0].find("Italiano.xml"), std::string::npos);
  // Every queued answer must have been taken, so both calls really reached the dialog.
  EXPECT_TRUE(dialogs.AllAnswered());
}

TEST(LanguageTexts, CompositeTexts) {
  const MapTexts texts({{"Title", "Zelmor"},
                        {"Hints\\Language", "Langue"},
                        {"Animations\\Speed", "Vitesse %d"},
                        {"Animations\\Animation", "Animation"},
                        {"Animations\\Frame", "Image"},
                        {"Clavier\\Key", "La touche "},
                        {"Clavier\\KeyIsDown", " est enfoncée"},
                        {"Clavier\\C", "C"},
                        {"Clavier\\Ctrl", "Ctrl"},
                        {"Clavier\\Shift", "Maj"},
                        {"Clavier\\Alt", "Alt"},
                        {"Divers\\IDontFindTheFile", "Je ne trouve pas le fichier"},
                        {"Divers\\MustBeInSameDir", "Même dossier."},
                        {"Boites\\Objects", "Objets"}});
  // The label is the Hints\Language text, " :   " and the language's file name without ".xml".
  EXPECT_EQ(LanguageLabelText(texts, "English.xml"), "Langue :   English");
  // The text is never a format string, and numbers ignore the locale.
  EXPECT_EQ(SpeedStatusText(texts, 1.5), "Vitesse %d : 1.50");
  // Two decimals are always shown, so 0.125 comes out as 0.12.
  EXPECT_EQ(SpeedStatusText(texts, 0.125), "Vitesse %d : 0.12");
  // Both parts are followed by " : " and the number, and are joined by two spaces and a carriage
  // return.
  EXPECT_EQ(AnimationStatusText(texts, 2, 14), "Animation : 2  \rImage : 14");
  // Each held key gives Clavier\Key, the key's own text and Clavier\KeyIsDown, and the lines are
  // joined by a carriage return. No held key gives empty text.
  EXPECT_EQ(HeldKeysText(texts, {.C = true, .Shift = true}),
            "La touche C est enfoncée\rLa touche Maj est enfoncée");
  EXPECT_EQ(HeldKeysText(texts, {.Ctrl = true, .Alt = true}),
            "La touche Ctrl est enfoncée\rLa touche Alt est enfoncée");
  EXPECT_EQ(HeldKeysText(texts, {}), "");
  // The rate 59.6 is rounded to a whole 60 and follows the Title after a run of spaces.
  EXPECT_EQ(FpsCaption(texts, 59.6), "Zelmor          (60 FPS)");
  // The missing-model message adds " : " and the file name, then two carriage returns and the
  // MustBeInSameDir text. The image message only puts a carriage return before the name.
  EXPECT_EQ(MissingModelText(texts, "robot.3ds"),
            "Je ne trouve pas le fichier : robot.3ds\r\rMême dossier.");
  EXPECT_EQ(MissingImageText(texts, "bois.jpg"), "Je ne trouve pas le fichier\rbois.jpg");
  // The keyed overload looks its text up first. The other takes the text as given, and both add
  // the pattern in brackets and again after a bar.
  EXPECT_EQ(FilterText(texts, "Boites\\Objects", "*.bjt"), "Objets (*.bjt)|*.bjt");
  EXPECT_EQ(FilterText("Tous", "*.bjt;*.anm"), "Tous (*.bjt;*.anm)|*.bjt;*.anm");
  // Every ampersand goes, doubled ones included, so "&&" leaves nothing and two spaces remain
  // between "Fichier" and "co".
  EXPECT_EQ(StripAmpersands("&Fichier && co&"), "Fichier  co");

  // Missing keys read as empty text, so the fixed parts remain.
  const MapTexts none;
  EXPECT_EQ(MissingImageText(none, "x.png"), "\rx.png");
  // Two held keys with all texts missing still give their separating carriage return.
  EXPECT_EQ(HeldKeysText(none, {.C = true, .Ctrl = true}), "\r");
}

// CountAtPath gives the number in the text, allowing surrounding spaces. A word, a negative number
// or a missing key gives 0. TipText(n) reads the text at Tips\n, so an entry that is not there
// reads as empty.
TEST(LanguageTexts, CountsAndTips) {
  const MapTexts texts({{"Tips\\Count", "12"},
                        {"Tips\\3", "Third"},
                        {"Help\\Count", "many"},
                        {"A\\Count", "-3"},
                        {"B\\Count", " 7 "}});
  EXPECT_EQ(CountAtPath(texts, "Tips\\Count"), 12);
  EXPECT_EQ(CountAtPath(texts, "Help\\Count"), 0);
  EXPECT_EQ(CountAtPath(texts, "A\\Count"), 0);
  EXPECT_EQ(CountAtPath(texts, "B\\Count"), 7);
  EXPECT_EQ(CountAtPath(texts, "Missing\\Count"), 0);
  EXPECT_EQ(TipText(texts, 3), "Third");
  EXPECT_EQ(TipText(texts, 4), "");
}

}  // namespace
}  // namespace zelmor
