/*
 * Tests the options file. LoadOptions reads the user's settings folder, else the program folder,
 * and returns whether this is a first run, any message, which file was read and the resulting
 * OptionsState. SaveOptions writes ConfigZelmor.xml in a fixed layout with CRLF ends, creating the
 * folder, and throws FileError when it cannot. TOptions::ReadOptions reads one file and returns a
 * message naming it on a fault. DefaultFilesFolder picks where the user's files go. kDefaultFile
 * is the exact text written for the default state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <locale>
#include <string>

#include "base/file_error.h"
#include "settings/options.h"
#include "settings/options_state.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The file the editor writes at the first close, line for line.
const std::string kDefaultFile =
    "<?xml version=\"1.0\"?>\r\n"
    "<Config>\r\n"
    "  <optCheminFichiers></optCheminFichiers>\r\n"
    "  <optLangage>Français.xml</optLangage>\r\n"
    "  <optCouleurFond>16711680</optCouleurFond>\r\n"
    "  <optPetitsBoutons>0</optPetitsBoutons>\r\n"
    "  <optAssociationFichiers>1</optAssociationFichiers>\r\n"
    "  <optSauvegardeAuto>2</optSauvegardeAuto>\r\n"
    "  <Windows>\r\n"
    "    <optWindow_Perspective>144|6|220|220|y</optWindow_Perspective>\r\n"
    "    <optWindow_VueDessus>293|246|250|250|n</optWindow_VueDessus>\r\n"
    "    <optWindow_VueDroite>145|528|250|250|n</optWindow_VueDroite>\r\n"
    "    <optWindow_VueFace>188|251|250|250|y</optWindow_VueFace>\r\n"
    "    <optWindow_VueGauche>160|541|250|250|y</optWindow_VueGauche>\r\n"
    "    <optWindow_Anim>184|38|258|368|n</optWindow_Anim>\r\n"
    "  </Windows>\r\n"
    "</Config>\r\n";

// A locale that groups digits and writes ',' for the decimal point, as many users' locales do.
struct GroupingPunct : std::numpunct<char> {
  // Writing ',' for the decimal point and '.' between groups of three digits would turn 16711680
  // into 16.711.680 if the locale reached the writer.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Sets the global locale for one scope. std::locale::global returns the previous locale, which the
// destructor puts back so later tests see the usual one.
class GlobalLocaleGuard {
 public:
  explicit GlobalLocaleGuard(const std::locale& locale) : old_(std::locale::global(locale)) {}
  ~GlobalLocaleGuard() { std::locale::global(old_); }

 private:
  std::locale old_;
};

// With no file anywhere, this is a first run without a message or a file read, and every option
// keeps its default. The files folder is the third argument. Window placements come from the
// defaults, and their text lists four numbers followed by y or n for visibility, as kDefaultFile
// shows.
TEST(Options, FirstRunKeepsDefaultsAndTheCloseWritesTheFixedLayout) {
  TempDir dir;
  const LoadedOptions loaded = LoadOptions(dir / "config", dir / "program", dir / "files");
  EXPECT_TRUE(loaded.FirstRun);
  EXPECT_TRUE(loaded.Message.empty());
  EXPECT_TRUE(loaded.FileRead.empty());
  EXPECT_EQ(loaded.State.LanguageFile, "Français.xml");
  EXPECT_EQ(loaded.State.BackgroundColor, 0xFF0000u);
  EXPECT_FALSE(loaded.State.SmallButtons);
  EXPECT_TRUE(loaded.State.FileAssociation);
  EXPECT_EQ(loaded.State.FilesFolder, dir / "files");
  EXPECT_EQ(loaded.State.Place(OptionWindow::kPerspective), (TPlacement{true, 144, 6, 220, 220}));
  EXPECT_EQ(loaded.State.Place(OptionWindow::kVueFace), (TPlacement{true, 188, 251, 250, 250}));

  OptionsState state = loaded.State;
  // Cleared so optCheminFichiers is written empty, as in kDefaultFile.
  state.FilesFolder.clear();
  const GlobalLocaleGuard locale(std::locale(std::locale::classic(), new GroupingPunct));
  SaveOptions(state, dir / "config");  // the folder does not exist yet
  EXPECT_EQ(ReadFile(dir / "config" / "ConfigZelmor.xml"), kDefaultFile);
  // A default-built TOptions must give the same text as saving the default state.
  EXPECT_EQ(TOptions().XmlText(), kDefaultFile);
}

TEST(Options, SavedStateReadsBackAndTheAnimationWindowStartsHidden) {
  TempDir dir;
  std::filesystem::create_directory(dir / "worlds");
  OptionsState state;
  state.FilesFolder = dir / "worlds";
  state.LanguageFile = "English.xml";
  state.BackgroundColor = 0x123456;
  state.SmallButtons = true;
  state.FileAssociation = false;
  // An off-screen left of -40 and a top of 1700 read back unchanged, so reading keeps placements
  // as written.
  state.Place(OptionWindow::kVueDroite) = {true, -40, 1700, 300, 310};
  state.Place(OptionWindow::kAnim) = {true, 10, 20, 300, 400};
  SaveOptions(state, dir / "config");

  const std::string text = ReadFile(dir / "config" / "ConfigZelmor.xml");
  // The animation window is written visible, yet it reads back hidden.
  EXPECT_NE(text.find("    <optWindow_Anim>10|20|300|400|y</optWindow_Anim>\r\n"),
            std::string::npos);
  // Colours are written in decimal: 0x123456 is 1193046.
  EXPECT_NE(text.find("  <optCouleurFond>1193046</optCouleurFond>\r\n"), std::string::npos);

  const LoadedOptions loaded = LoadOptions(dir / "config", dir / "program", dir / "files");
  EXPECT_FALSE(loaded.FirstRun);
  EXPECT_TRUE(loaded.Message.empty());
  EXPECT_EQ(loaded.FileRead, dir / "config" / "ConfigZelmor.xml");
  OptionsState expected = state;
  expected.Place(OptionWindow::kAnim).Visible = false;
  EXPECT_EQ(loaded.State.FilesFolder, expected.FilesFolder);
  EXPECT_EQ(loaded.State.LanguageFile, expected.LanguageFile);
  EXPECT_EQ(loaded.State.BackgroundColor, expected.BackgroundColor);
  EXPECT_EQ(loaded.State.SmallButtons, expected.SmallButtons);
  EXPECT_EQ(loaded.State.FileAssociation, expected.FileAssociation);
  EXPECT_EQ(loaded.State.Placements, expected.Placements);
}

TEST(Options, TheProgramFolderServesUntilTheUserHasAFile) {
  TempDir dir;
  std::filesystem::create_directories(dir / "program");
  std::filesystem::create_directories(dir / "config");
  WriteFile(dir / "program" / "ConfigZelmor.xml",
            "<Config><optLangage>English.xml</optLangage></Config>");

  // The user's folder has no file, so the program folder's file is read. This is not a first run.
  LoadedOptions loaded = LoadOptions(dir / "config", dir / "program", dir / "files");
  EXPECT_FALSE(loaded.FirstRun);
  EXPECT_EQ(loaded.FileRead, dir / "program" / "ConfigZelmor.xml");
  EXPECT_EQ(loaded.State.LanguageFile, "English.xml");

  // The close always writes the user's file, which wins from then on.
  loaded.State.LanguageFile = "Deutsch.xml";
  SaveOptions(loaded.State, dir / "config");
  loaded = LoadOptions(dir / "config", dir / "program", dir / "files");
  EXPECT_EQ(loaded.FileRead, dir / "config" / "ConfigZelmor.xml");
  EXPECT_EQ(loaded.State.LanguageFile, "Deutsch.xml");

  // Without a folder for the user's settings only the program folder is looked at.
  loaded = LoadOptions("", dir / "program", dir / "files");
  EXPECT_EQ(loaded.State.LanguageFile, "English.xml");
  EXPECT_THROW(SaveOptions(loaded.State, ""), FileError);
}

// What a hand-edited or damaged file gives.
struct ReadCase {
  std::string name;
  std::string body;  // inside the root element
  // Whether ReadOptions must return a message.
  bool message;
  std::string folder;  // optCheminFichiers as read
  // Expected optLangage after reading.
  std::string language;
  // Expected optCouleurFond after reading.
  std::uint32_t colour;
  // Expected optPetitsBoutons after reading.
  bool small;
  // Expected optAssociationFichiers after reading.
  bool association;
  TPlacement front;  // the front view
  TPlacement top;    // the top view
};

// A value that is not a number, or a colour past the 24-bit range (16777216 is 0xFFFFFF plus one),
// gives a message. The options read before it are kept, and the ones after it keep their defaults.
// Empty values, a missing Windows element and a bad placement give no message, and a bad placement
// does not stop the ones after it. A flag of 2 reads as set, and element names must match in case.
TEST(Options, ReadingKeepsWhatCameBeforeAFaultAndDefaultsTheRest) {
  const TPlacement front_default{true, 188, 251, 250, 250};
  const TPlacement top_default{false, 293, 246, 250, 250};
  const ReadCase cases[] = {
      {"empty values fall back",
       "<optLangage></optLangage><Windows><optWindow_VueFace></optWindow_VueFace>"
       "<optWindow_VueDessus></optWindow_VueDessus></Windows>",
       false, "", "Français.xml", 0xFF0000, false, true, TPlacement{true, 188, 251, 220, 220},
       top_default},
      {"colour not a number",
       "<optCheminFichiers>/w</optCheminFichiers><optLangage>English.xml</optLangage>"
       "<optCouleurFond>abc</optCouleurFond><optPetitsBoutons>1</optPetitsBoutons>"
       "<Windows><optWindow_VueFace>1|2|3|4|n</optWindow_VueFace></Windows>",
       true, "/w", "English.xml", 0xFF0000, false, true, front_default, top_default},
      {"colour out of range",
       "<optCouleurFond>16777216</optCouleurFond><optPetitsBoutons>1</optPetitsBoutons>", true, "",
       "Français.xml", 0xFF0000, false, true, front_default, top_default},
      {"flag not a number",
       "<optCouleurFond>255</optCouleurFond><optPetitsBoutons>oui</optPetitsBoutons>"
       "<optAssociationFichiers>0</optAssociationFichiers>",
       true, "", "Français.xml", 255, false, true, front_default, top_default},
      {"no Windows element",
       "<optCheminFichiers>/w</optCheminFichiers><optLangage>English.xml</optLangage>"
       "<optCouleurFond>255</optCouleurFond><optPetitsBoutons>2</optPetitsBoutons>"
       "<optAssociationFichiers>0</optAssociationFichiers>",
       false, "/w", "English.xml", 255, true, false, front_default, top_default},
      {"placement not four integers",
       "<Windows><optWindow_VueFace>left|top</optWindow_VueFace>"
       "<optWindow_VueDessus>1|2|3|4|y</optWindow_VueDessus></Windows>",
       false, "", "Français.xml", 0xFF0000, false, true, front_default,
       TPlacement{true, 1, 2, 3, 4}},
      {"keys differ in case",
       "<OptLangage>English.xml</OptLangage><windows><optWindow_VueFace>1|2|3|4|n"
       "</optWindow_VueFace></windows>",
       false, "", "Français.xml", 0xFF0000, false, true, front_default, top_default},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The root's name is not checked.
    WriteFile(dir / "ConfigZelmor.xml",
              "<?xml version=\"1.0\"?>\r\n<Anything>" + c.body + "</Anything>");
    TOptions options;
    options.FilePath = dir / "ConfigZelmor.xml";
    // The message, when there is one, names the file read.
    const std::optional<std::string> message = options.ReadOptions();
    EXPECT_EQ(message.has_value(), c.message);
    if (message) {
      EXPECT_NE(message->find(options.FilePath.string()), std::string::npos) << *message;
    }
    EXPECT_EQ(options.optCheminFichiers(), c.folder);
    EXPECT_EQ(options.optLangage(), c.language);
    EXPECT_EQ(options.optCouleurFond(), c.colour);
    EXPECT_EQ(options.optPetitsBoutons(), c.small);
    EXPECT_EQ(options.optAssociationFichiers(), c.association);
    // Both views are compared as placements built by TextToPlacement from the text each one holds
    // after reading.
    EXPECT_EQ(TOptions::TextToPlacement(OptionWindow::kVueFace,
                                        options.optWindow(OptionWindow::kVueFace)),
              c.front);
    EXPECT_EQ(TOptions::TextToPlacement(OptionWindow::kVueDessus,
                                        options.optWindow(OptionWindow::kVueDessus)),
              c.top);
  }
}

// No message is given, but the interval is clamped to the range 0 to 1440 minutes: -3 gives 0 and
// 100000 gives 1440. Whatever the state holds is written back as it is.
TEST(Options, TheAutosaveIntervalIsReadKeptInRangeAndWritten) {
  const std::pair<const char*, int> cases[] = {{"5", 5}, {"0", 0}, {"-3", 0}, {"100000", 1440}};
  for (const auto& [text, minutes] : cases) {
    TempDir dir;
    WriteFile(dir / "ConfigZelmor.xml",
              std::string("<Config><optSauvegardeAuto>") + text + "</optSauvegardeAuto></Config>");
    TOptions options;
    options.FilePath = dir / "ConfigZelmor.xml";
    EXPECT_FALSE(options.ReadOptions().has_value());
    EXPECT_EQ(options.optSauvegardeAuto(), minutes) << text;
    OptionsState state;
    state.AutosaveMinutes = minutes;
    SaveOptions(state, dir / "out");
    EXPECT_NE(ReadFile(dir / "out" / "ConfigZelmor.xml")
                  .find("<optSauvegardeAuto>" + std::to_string(minutes) + "</optSauvegardeAuto>"),
              std::string::npos);
  }
}

TEST(Options, AnUnreadableFileIsReportedOnceAndStartUpGoesOn) {
  TempDir dir;
  // A folder stands where the file should be, so reading fails. The result is a message mentioning
  // the options file, not a first run, and the defaults.
  std::filesystem::create_directories(dir / "config" / "ConfigZelmor.xml");  // a folder
  LoadedOptions loaded = LoadOptions(dir / "config", dir / "program", dir / "files");
  EXPECT_FALSE(loaded.FirstRun);
  EXPECT_NE(loaded.Message.find("options file"), std::string::npos) << loaded.Message;
  EXPECT_EQ(loaded.State.LanguageFile, "Français.xml");

  // A file that holds no element at all, and an empty one.
  for (const std::string& bytes : {std::string("\x00\x01garbage", 9), std::string()}) {
    std::filesystem::remove_all(dir / "config");
    std::filesystem::create_directories(dir / "config");
    WriteFile(dir / "config" / "ConfigZelmor.xml", bytes);
    loaded = LoadOptions(dir / "config", dir / "program", dir / "files");
    // A file with no element at all, and an empty file, both give a message and keep the default
    // colour.
    EXPECT_FALSE(loaded.Message.empty());
    EXPECT_EQ(loaded.State.BackgroundColor, kDefaultBackgroundColor);
  }
}

TEST(Options, FilesFolderFollowsTheOptionOnlyWhenThatFolderExists) {
  TempDir dir;
  std::filesystem::create_directories(dir / "config");
  std::filesystem::create_directories(dir / "mine");
  // The option is followed only when that folder exists. Otherwise the third argument is used.
  for (const auto& [folder, expected] :
       {std::pair{dir / "mine", dir / "mine"}, std::pair{dir / "gone", dir / "files"}}) {
    WriteFile(dir / "config" / "ConfigZelmor.xml",
              "<Config><optCheminFichiers>" + folder.string() + "</optCheminFichiers></Config>");
    EXPECT_EQ(LoadOptions(dir / "config", dir / "program", dir / "files").State.FilesFolder,
              expected);
  }
}

TEST(Options, OlderFilesInWindows1252AreRead) {
  TempDir dir;
  std::filesystem::create_directories(dir / "config");
  // The single high byte must come back as the UTF-8 name Français.xml.
  WriteFile(dir / "config" / "ConfigZelmor.xml",
            "<Config>\r\n  <optLangage>Fran\xE7"
            "ais.xml</optLangage>\r\n</Config>\r\n");
  EXPECT_EQ(LoadOptions(dir / "config", dir / "program", dir / "files").State.LanguageFile,
            "Français.xml");
}

TEST(Options, DefaultFilesFolderNeedsAWritableProgramFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "program" / "Fichiers");
  // The program's Fichiers folder is used when it exists and can be written to. When it is
  // missing, the documents folder is used and created.
  EXPECT_EQ(DefaultFilesFolder(dir / "program" / "Fichiers", dir / "Documents"),
            dir / "program" / "Fichiers");
  EXPECT_EQ(DefaultFilesFolder(dir / "missing" / "Fichiers", dir / "Documents"), dir / "Documents");
  // The documents folder did not exist: it is made.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Documents"));
  // One that cannot be made (a file stands in its way): the nearest folder that exists.
  WriteFile(dir / "plain", "x");
  // A plain file blocks the documents path, so the nearest existing folder, the TempDir itself, is
  // returned.
  EXPECT_EQ(DefaultFilesFolder(dir / "missing" / "Fichiers", dir / "plain" / "Documents"),
            dir.path());
  if (::geteuid() != 0) {  // root writes everywhere
    ::chmod((dir / "program" / "Fichiers").c_str(), 0555);
    // A read-only program folder counts as unwritable. Write permission is given back afterwards.
    EXPECT_EQ(DefaultFilesFolder(dir / "program" / "Fichiers", dir / "Documents"),
              dir / "Documents");
    ::chmod((dir / "program" / "Fichiers").c_str(), 0755);
  }
}

TEST(Options, AFailedWriteLeavesTheOldFileAndThrows) {
  TempDir dir;
  // A file stands where the settings folder should be, so saving throws.
  WriteFile(dir / "config", "a file where the folder should be");
  EXPECT_THROW(SaveOptions(OptionsState(), dir / "config"), FileError);

  std::filesystem::create_directories(dir / "ok" / "ConfigZelmor.xml");  // cannot be replaced
  // A folder cannot be replaced by the new file, so saving throws and the folder is still there
  // afterwards.
  EXPECT_THROW(SaveOptions(OptionsState(), dir / "ok"), FileError);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ok" / "ConfigZelmor.xml"));
}

}  // namespace
}  // namespace zelmor
