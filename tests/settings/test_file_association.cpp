/*
 * Tests that register the program's file types with the desktop. DesktopExecArgument quotes the
 * program path, and FileTypes and RegisterFileTypes write a desktop entry and a MIME package under
 * a data folder, defer to an installation that already provides them, and report errors in a
 * result. A fixture drives the configuration commands through scripted dialogs and a map of texts:
 * SetFileAssociation asks before unregistering and returns the option's resulting state, and the
 * files-folder commands keep only folders that exist. Files go into a TempDir, and one test runs
 * the desktop's validation and MIME database tools, which must be installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/configuration.h"
#include "settings/file_association.h"
#include "settings/options_state.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/texts.h"

namespace zelmor {
namespace {

using test::ReadFile;
using test::ScriptedDialogs;
using test::TempDir;
using test::WriteFile;

// Runs a desktop tool on a path; its exit status.
int RunTool(const std::string& tool, const std::filesystem::path& path) {
  // Single quotes keep spaces in the path together, and output is discarded, so only the exit
  // status is seen, 0 on success.
  const std::string command = tool + " '" + path.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str());
}

TEST(FileAssociation, ExecArgumentsSurviveTheEntrysTwoEscapings) {
  // There are two escapings. Inside the double quotes the entry needs a backslash before ", $, `
  // and the backslash itself, and its string escaping then doubles every backslash; % is doubled
  // to %%. So /a\b becomes "/a\\\\b".
  const struct {
    std::string path, exec;
  } cases[] = {
      {"/usr/bin/zelmor", R"("/usr/bin/zelmor")"},
      {"/opt/my apps/zelmor", R"("/opt/my apps/zelmor")"},
      {R"(/o"dd/$HOME/`x`/z)", R"("/o\\"dd/\\$HOME/\\`x\\`/z")"},
      {R"(/a\b/100%/z)", R"("/a\\\\b/100%%/z")"},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopExecArgument(c.path), c.exec) << c.path;
}

TEST(FileAssociation, RegistersOnceRefreshesOnlyOnChangeAndUnregisters) {
  TempDir dir;
  const std::filesystem::path data = dir / "data";
  int refreshes = 0;
  // The registration holds the data folder, the executable and the icon; the callback counts each
  // registration that changes something.
  FileTypes types({data, "/opt/zel mor/zelmor", "/opt/zel mor/zelmor.png"}, [&] { ++refreshes; });

  RegistrationResult first = types.Register();
  EXPECT_TRUE(first.Error.empty()) << first.Error;
  EXPECT_TRUE(first.Changed);
  EXPECT_EQ(refreshes, 1);
  const std::string entry = ReadFile(DesktopEntryFile(data));
  // The path is quoted because of its space, and %f passes the opened file.
  EXPECT_NE(entry.find("\nExec=\"/opt/zel mor/zelmor\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-zelmor;\n"), std::string::npos);
  EXPECT_NE(ReadFile(MimePackageFile(data)).find("<glob pattern=\"*.anm\"/>"), std::string::npos);

  // The desktop's own tools accept both files, and the MIME database learns both patterns.
  EXPECT_EQ(RunTool("desktop-file-validate", DesktopEntryFile(data)), 0) << entry;
  // ASSERT because globs2 only exists once the tool has run.
  ASSERT_EQ(RunTool("update-mime-database", data / "mime"), 0);
  const std::string globs = ReadFile(data / "mime" / "globs2");
  EXPECT_NE(globs.find("application/x-zelmor:*.bjt"), std::string::npos) << globs;
  EXPECT_NE(globs.find("application/x-zelmor:*.anm"), std::string::npos) << globs;

  // The second start finds everything in place and writes nothing.
  const auto written = std::filesystem::last_write_time(DesktopEntryFile(data));
  EXPECT_FALSE(types.Register().Changed);
  EXPECT_EQ(refreshes, 1);
  // An unchanged modification time shows the entry was not rewritten.
  EXPECT_EQ(std::filesystem::last_write_time(DesktopEntryFile(data)), written);

  // A moved executable is written again.
  FileTypes moved({data, "/usr/bin/zelmor", {}}, [&] { ++refreshes; });
  EXPECT_TRUE(moved.Register().Changed);
  EXPECT_EQ(ReadFile(DesktopEntryFile(data)).find("Icon="), std::string::npos);

  RegistrationResult removed = moved.Unregister();
  EXPECT_TRUE(removed.Changed);
  EXPECT_TRUE(removed.Error.empty());
  EXPECT_FALSE(std::filesystem::exists(DesktopEntryFile(data)));
  EXPECT_FALSE(std::filesystem::exists(MimePackageFile(data)));
  // The three refreshes are the first registration, the moved executable and the removal; the
  // second, empty Unregister adds none.
  EXPECT_EQ(refreshes, 3);
  EXPECT_FALSE(moved.Unregister().Changed);
}

// An installed editor (<prefix>/bin/zelmor) whose installation gives the desktop its entry and
// types writes no copies of its own, and takes away those an earlier run left, which would hide
// the installed entry (same name) behind one that may name another program.
TEST(FileAssociation, AnInstallationThatProvidesTheEntryServesInsteadOfUserCopies) {
  TempDir dir;
  const std::filesystem::path prefix = dir / "usr";
  const std::filesystem::path shared = prefix / "share";
  for (const auto& folder :
       {DesktopEntryFile(shared).parent_path(), MimePackageFile(shared).parent_path(),
        dir / "only-entry" / "share" / "applications"})
    std::filesystem::create_directories(folder);
  WriteFile(DesktopEntryFile(shared), "[Desktop Entry]\n");
  WriteFile(MimePackageFile(shared), "<mime-info/>\n");
  std::filesystem::create_directories(dir / "only-entry" / "bin");
  WriteFile(DesktopEntryFile(dir / "only-entry" / "share"), "[Desktop Entry]\n");
  const std::filesystem::path data = dir / "data";
  // The installed share folder is listed with a trailing slash, so the lookup must not depend on
  // it; only-entry holds a desktop entry but no MIME package.
  const std::vector<std::filesystem::path> dirs = {dir / "elsewhere", shared.string() + "/",
                                                   dir / "only-entry" / "share"};

  struct Case {
    std::filesystem::path executable;
    bool userCopies;
  };
  // Only the first case runs from <prefix>/bin while both of that prefix's files are in the list.
  const Case cases[] = {
      {prefix / "bin" / "zelmor", false},
      {dir / "build" / "bin" / "zelmor", true},       // a build tree
      {dir / "only-entry" / "bin" / "zelmor", true},  // no types installed there
      {prefix / "local" / "bin" / "zelmor", true},    // another prefix
  };
  for (const Case& c : cases) {
    // What an earlier run from a build tree left.
    RegisterFileTypes({data, "/home/me/zelmor/build/bin/zelmor", {}}, dirs);
    ASSERT_TRUE(std::filesystem::exists(DesktopEntryFile(data)));
    const FileTypeRegistration registration{data, c.executable, {}};
    const RegistrationResult result = RegisterFileTypes(registration, dirs);
    EXPECT_TRUE(result.Error.empty()) << result.Error;
    EXPECT_EQ(std::filesystem::exists(DesktopEntryFile(data)), c.userCopies) << c.executable;
    EXPECT_EQ(std::filesystem::exists(MimePackageFile(data)), c.userCopies) << c.executable;
    if (c.userCopies) {
      EXPECT_NE(ReadFile(DesktopEntryFile(data)).find(c.executable.string()), std::string::npos);
    } else {
      // Changed is true because the user copies left from before were removed.
      EXPECT_TRUE(result.Changed);
      // Nothing left to take away the next time, nothing written into the installation.
      EXPECT_FALSE(RegisterFileTypes(registration, dirs).Changed);
      EXPECT_EQ(ReadFile(DesktopEntryFile(shared)), "[Desktop Entry]\n");
    }
  }
}

TEST(FileAssociation, AFolderThatCannotBeMadeIsAnErrorNotACrash) {
  TempDir dir;
  WriteFile(dir / "data", "a file where the data folder should be");
  RegistrationResult result = RegisterFileTypes({dir / "data", "/usr/bin/zelmor", {}});
  EXPECT_FALSE(result.Error.empty());
  // A file named data blocks the folder, and the error names the path.
  EXPECT_NE(result.Error.find("data"), std::string::npos) << result.Error;
  // A line break in the program path would let the rest of it read as keys of the entry.
  EXPECT_FALSE(RegisterFileTypes({dir / "ok", "/a\nExec=/bin/evil", {}}).Error.empty());
  // The path is checked before any folder is made, so ok is never created.
  EXPECT_FALSE(std::filesystem::exists(dir / "ok"));
}

class ConfigurationCommands : public ::testing::Test {
 protected:
  // Text keys use a backslash between section and name, and FilesFolder starts at the temporary
  // folder.
  ConfigurationCommands() {
    texts_.Set("Divers\\NoFileAssociationFor", "Stop opening .bjt and .anm files with Zelmor?");
    texts_.Set("Hints\\Language", "Language");
    options_.FilesFolder = dir_.path();
  }
  TempDir dir_;
  MapTexts texts_;
  ScriptedDialogs dialogs_;
  OptionsState options_;
  int refreshes_ = 0;
  // Declared after dir_ and refreshes_ because members are initialised in declaration order and
  // this initialiser uses both.
  FileTypes types_{{dir_ / "data", "/usr/bin/zelmor", {}}, [this] { ++refreshes_; }};
};

TEST_F(ConfigurationCommands, UncheckingAsksAndKeepsTheRegistrationOnNo) {
  // Checking the box registers without asking and returns true, the option's new state.
  EXPECT_TRUE(SetFileAssociation(options_, dialogs_, texts_, true, types_));
  ASSERT_TRUE(std::filesystem::exists(DesktopEntryFile(dir_ / "data")));

  // The next confirmation answers no, so the registration and the option both stay.
  dialogs_.Queue(false);
  EXPECT_TRUE(SetFileAssociation(options_, dialogs_, texts_, false, types_));
  EXPECT_TRUE(options_.FileAssociation);
  EXPECT_TRUE(std::filesystem::exists(DesktopEntryFile(dir_ / "data")));
  ASSERT_EQ(dialogs_.Asked().size(), 1u);
  EXPECT_EQ(dialogs_.Asked()[0].text, "Stop opening .bjt and .anm files with Zelmor?");

  dialogs_.Queue(true);
  // On yes both files go and the call returns false; refreshes_ is 2, one for registering and one
  // for removing.
  EXPECT_FALSE(SetFileAssociation(options_, dialogs_, texts_, false, types_));
  EXPECT_FALSE(options_.FileAssociation);
  EXPECT_FALSE(std::filesystem::exists(DesktopEntryFile(dir_ / "data")));
  EXPECT_FALSE(std::filesystem::exists(MimePackageFile(dir_ / "data")));
  EXPECT_EQ(refreshes_, 2);
  EXPECT_TRUE(dialogs_.Messages().empty());
}

TEST_F(ConfigurationCommands, AFailedRegistrationIsToldAndTheOptionStaysAsChosen) {
  // A file named blocked stands where the data folder must be made, so registering fails; the
  // option is still set as chosen, and one message names the path.
  WriteFile(dir_ / "blocked", "");
  FileTypes blocked({dir_ / "blocked", "/usr/bin/zelmor", {}}, nullptr);
  options_.FileAssociation = false;
  EXPECT_TRUE(SetFileAssociation(options_, dialogs_, texts_, true, blocked));
  EXPECT_TRUE(options_.FileAssociation);
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_NE(dialogs_.Messages()[0].find("blocked"), std::string::npos);
}

TEST_F(ConfigurationCommands, FilesFolderFromTheEditBoxOrTheChooser) {
  const std::filesystem::path other = dir_ / "other";
  std::filesystem::create_directories(other);
  const std::filesystem::path original = options_.FilesFolder;

  // A typed folder that does not exist is ignored when the dialog closes; one that exists is kept.
  AcceptFilesFolderText(options_, (dir_ / "missing").string());
  EXPECT_EQ(options_.FilesFolder, original);
  AcceptFilesFolderText(options_, "");
  EXPECT_EQ(options_.FilesFolder, original);
  AcceptFilesFolderText(options_, other.string());
  EXPECT_EQ(options_.FilesFolder, other);

  // The chooser opens at the typed folder when it exists; cancelling puts the files folder back.
  options_.FilesFolder = original;
  dialogs_.Queue(ScriptedDialogs::Cancel{});
  EXPECT_EQ(ChooseFilesFolder(options_, dialogs_, other.string(), "Folder"), original.string());
  dialogs_.Queue(ScriptedDialogs::Cancel{});
  EXPECT_EQ(ChooseFilesFolder(options_, dialogs_, "/no/such/folder", "Folder"), original.string());
  dialogs_.Queue(other);
  EXPECT_EQ(ChooseFilesFolder(options_, dialogs_, "typed", "Folder"), other.string());
  EXPECT_EQ(options_.FilesFolder, other);
  EXPECT_TRUE(dialogs_.AllAnswered());
  // InitialTexts records where each of the three choosers opened: the existing typed folder, then
  // the files folder in place of the missing one.
  ASSERT_EQ(dialogs_.InitialTexts().size(), 3u);
  EXPECT_EQ(dialogs_.InitialTexts()[0], other.string());
  EXPECT_EQ(dialogs_.InitialTexts()[1], original.string());
}

TEST(ConfigurationTexts, LanguageLabelNamesTheFileWithoutItsExtension) {
  MapTexts texts;
  texts.Set("Hints\\Language", "Langue");
  // The label text, a space and a colon, three spaces, then the file name without its extension:
  // "Langue :   Français".
  EXPECT_EQ(LanguageLabelText(texts, "Français.xml"), "Langue :   Français");
}

}  // namespace
}  // namespace zelmor
