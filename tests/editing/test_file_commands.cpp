/*
 * Tests the session's file commands: save, save as, new world, opening a world and the question
 * about saving changes. Each test uses the fixture's session, its temporary folder `dir` and the
 * scripted `dialogs`, whose queued answers play the user's part. The dialogs record every file
 * request, question and message, so a test can check filters, default extensions and initial
 * folders. Checks rely on IsModified, the undo history and WorldBytes. They confirm that saves
 * clear the modified state, and that failed saves or opens leave the world, history, current file
 * and files folder as they were.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "editing/object_commands.h"
#include "editing/session_fixture.h"
#include "editing/session_writes.h"
#include "scene/mesh_files.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace zelmor::test {
namespace {

using FileCommandsTest = SessionTest;

// Takes a world through save as, a direct save, a new world and a reopen. The first save has no
// current file, so it asks where to save. The second goes straight to world.bjt, so there is still
// one file request. The reopened world holds three objects, is unmodified and has no undo steps.
TEST_F(FileCommandsTest, SaveAsReopenAndSaveToTheCurrentFile) {
  NouvelObjet(session, "mo_Cube");
  NouvelObjet(session, "mo_Sphere");
  EXPECT_TRUE(session.IsModified());
  std::filesystem::create_directory(dir / "sub");
  // The queued path answers the save dialog that Enregistre opens because no current file is set
  // yet.
  dialogs.Queue(dir / "sub" / "world.bjt");
  ASSERT_TRUE(Enregistre(session, dialogs));  // no file yet: save as
  EXPECT_FALSE(session.IsModified());
  // A successful save makes the chosen file's folder the files folder that later dialogs start in.
  EXPECT_EQ(session.Options.FilesFolder, dir / "sub");
  const FileDialogRequest& save = dialogs.FileRequests().back();
  EXPECT_EQ(save.filter,
            "Objects (*.bjt)|*.bjt|Animations (*.anm)|*.anm|All (*.bjt;*.anm)|*.bjt;*.anm");
  EXPECT_EQ(save.defaultExtension, ".bjt");
  // Bytes of the two-object world, compared after the reopen below.
  const std::string saved = WorldBytes(session);

  NouvelObjet(session, "mo_Tore");
  ASSERT_TRUE(Enregistre(session, dialogs));  // straight to world.bjt, no dialog
  EXPECT_EQ(dialogs.FileRequests().size(), 1u);

  // NouveauMonde empties the world and the undo history; here it tells the animation window to
  // hide.
  EXPECT_EQ(NouveauMonde(session, true), AnimationWindowChange::Hide);
  EXPECT_EQ(Write(session).World().Count(), 0);
  EXPECT_FALSE(session.Undo().CanUndo());
  EXPECT_EQ(OuvreMonde(session, dir / "sub" / "world.bjt", dialogs, nullptr, true),
            AnimationWindowChange::Hide);
  EXPECT_EQ(Write(session).World().Count(), 3);
  EXPECT_FALSE(session.IsModified());
  EXPECT_FALSE(session.Undo().CanUndo());
  // The reopened bytes differ from the saved two-object bytes because the torus was saved too, and
  // no selection marks come back, as the loop checks.
  EXPECT_NE(WorldBytes(session), saved);
  // The torus was selected when saved; reopened, nothing is.
  for (const auto& child : Write(session).World().Children()) EXPECT_FALSE(child->ShowAxes);
}

// An animation makes Enregistre ask for a .anm file even though a .bjt is current, and the dialog
// lists the animations filter first. The same bytes opened as .ANM load no animation and keep the
// window, while the lowercase .anm loads it and shows the window.
TEST_F(FileCommandsTest, AnimationsCallForAnm) {
  NouvelObjet(session, "mo_Cube");
  Write(session).Animations().AddAnimation("walk");
  Write(session).Animations().Animations[0].Frames.emplace_back();
  Write(session).Animations().Animations[0].Frames[0].AddObject(Write(session).World().Child(0));
  // The current file is set by hand and never created, so its absence afterwards shows that
  // nothing was written there.
  session.CurrentFile = dir / "old.bjt";  // the extension no longer fits: save as
  dialogs.Queue(dir / "anim.anm");
  ASSERT_TRUE(Enregistre(session, dialogs));
  EXPECT_EQ(dialogs.FileRequests().back().defaultExtension, ".anm");
  // rfind with position 0 matches only at the start, so this checks that the animations entry
  // comes first in the filter.
  EXPECT_EQ(dialogs.FileRequests().back().filter.rfind("Animations (*.anm)|*.anm|", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "old.bjt"));
  // Capitals: the objects alone, the window as it is.
  std::filesystem::copy_file(dir / "anim.anm", dir / "caps.ANM");
  EXPECT_EQ(OuvreMonde(session, dir / "caps.ANM", dialogs, nullptr, false),
            AnimationWindowChange::Keep);
  EXPECT_EQ(Write(session).Animations().Count(), 0);
  EXPECT_EQ(OuvreMonde(session, dir / "anim.anm", dialogs, nullptr, false),
            AnimationWindowChange::Show);
  EXPECT_EQ(Write(session).Animations().Count(), 1);
}

// Each open menu item asks with its own filter and starts in the fixture's folder. A tutorial data
// folder then changes where open dialogs start, but not the files folder.
TEST_F(FileCommandsTest, OpenDialogsFiltersAndFolders) {
  struct Case {
    const char* item;
    const char* filter;
  } cases[] = {{"mnouvrirobjet1", "Objects (*.bjt)|*.bjt"},
               {"mnouvriranim1", "Animations (*.anm)|*.anm"},
               {"mnouvrirtout1",
                "All (*.bjt;*.anm)|*.bjt;*.anm|Objects (*.bjt)|*.bjt|Animations (*.anm)|*.anm"}};
  for (const Case& c : cases) {
    // Cancelling lets each command only record its request, with nothing opened.
    dialogs.Queue(ScriptedDialogs::Cancel{});
    OpenCommand(session, dialogs, c.item, "Open", nullptr, false);
    EXPECT_EQ(dialogs.FileRequests().back().filter, c.filter);
    EXPECT_EQ(dialogs.FileRequests().back().initialFolder, dir.path());
  }
  // A tutorial's folder: the open dialogs start there and the files folder stays.
  session.TutorialDataFolder = dir / "tutorial";
  std::filesystem::create_directory(dir / "tutorial");
  // WriteWorld creates t.bjt and, as checked below, also moves the files folder to the tutorial
  // folder.
  WriteWorld(session, dialogs, dir / "tutorial" / "t.bjt");
  dialogs.Queue(dir / "tutorial" / "t.bjt");
  bool opened = false;
  // The extra argument reports whether a file was actually opened.
  OpenCommand(session, dialogs, "mnouvrirtout1", "Open", nullptr, false, &opened);
  EXPECT_TRUE(opened);
  EXPECT_EQ(dialogs.FileRequests().back().initialFolder, dir / "tutorial");
  EXPECT_EQ(session.Options.FilesFolder, dir / "tutorial");  // the write above set it
  // The files folder is reset, to show that opening a file from the tutorial folder does not move
  // it back there.
  session.Options.FilesFolder = dir.path();
  dialogs.Queue(dir / "tutorial" / "t.bjt");
  OpenCommand(session, dialogs, "mnouvrirtout1", "Open", nullptr, false);
  EXPECT_EQ(session.Options.FilesFolder, dir.path());
  dialogs.Queue(ScriptedDialogs::Cancel{});
  // Save as starts in the files folder, not in the tutorial folder the open dialogs used.
  EnregistreSous(session, dialogs);
  EXPECT_EQ(dialogs.FileRequests().back().initialFolder, dir.path());
}

// SaveChangesFirst returns true when the caller may go on: when nothing is modified, on No, or on
// Yes followed by a good save. Cancelling the question, or cancelling the save dialog after Yes,
// returns false.
TEST_F(FileCommandsTest, SaveChangesQuestion) {
  EXPECT_TRUE(SaveChangesFirst(session, dialogs));  // unmodified: nothing asked
  EXPECT_TRUE(dialogs.Asked().empty());
  NouvelObjet(session, "mo_Cube");
  dialogs.Queue(ScriptedDialogs::Cancel{});
  EXPECT_FALSE(SaveChangesFirst(session, dialogs));
  EXPECT_EQ(dialogs.Asked().back().text, "Save changes?");
  // No: the caller may continue, and the world stays modified and unsaved.
  dialogs.Queue(false);
  EXPECT_TRUE(SaveChangesFirst(session, dialogs));
  EXPECT_TRUE(session.IsModified());
  dialogs.Queue(true);
  dialogs.Queue(ScriptedDialogs::Cancel{});  // Yes, then the save dialog is cancelled
  EXPECT_FALSE(SaveChangesFirst(session, dialogs));
  dialogs.Queue(true);
  dialogs.Queue(dir / "w.bjt");
  EXPECT_TRUE(SaveChangesFirst(session, dialogs));
  EXPECT_FALSE(session.IsModified());
  // Every queued answer was consumed, so each question and dialog came up exactly as scripted.
  EXPECT_TRUE(dialogs.AllAnswered());
}

// A save that cannot write returns false, leaves the previous file's bytes and keeps the session
// modified. A save as into a missing folder also keeps the current file.
TEST_F(FileCommandsTest, FailedSaveKeepsTheOldFileAndTheModifiedState) {
  NouvelObjet(session, "mo_Cube");
  dialogs.Queue(dir / "w.bjt");
  ASSERT_TRUE(EnregistreSous(session, dialogs));
  const std::string old = ReadFile(dir / "w.bjt");
  NouvelObjet(session, "mo_Sphere");
  // Folder permissions do not stop the superuser, so the read-only case runs only for other users.
  if (geteuid() != 0) {
    // With write permission taken off the folder, the save is expected to fail; 0700 is restored
    // so the temporary folder can still be cleaned up.
    chmod(dir.path().c_str(), 0500);
    EXPECT_FALSE(Enregistre(session, dialogs));
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ReadFile(dir / "w.bjt"), old);
    EXPECT_TRUE(session.IsModified());
  }
  // The folder gone.
  dialogs.Queue(dir / "gone" / "w.bjt");
  EXPECT_FALSE(EnregistreSous(session, dialogs));
  EXPECT_TRUE(session.IsModified());
  EXPECT_EQ(session.CurrentFile, dir / "w.bjt");
  // The failure is reported to the user through a message.
  EXPECT_FALSE(dialogs.Messages().empty());
}

// A world with one animation of one frame over its objects.
void Animate(EditorSession& session) {
  Write(session).Animations().AddAnimation("walk");
  TObjFrame& frame = Write(session).Animations().Animations[0].Frames.emplace_back();
  // Only the world's direct children get states; objects inside groups get none.
  for (const auto& child : Write(session).World().Children()) frame.AddObject(*child);
}

// A .bjt can hold animations but opens without them, so saving straight back would lose them.
// Enregistre therefore asks for a file, which counts as the second request and is cancelled here.
// Copying the file to .anm shows the animation is still in it.
TEST_F(FileCommandsTest, SaveNeverDropsTheAnimationsABjtHolds) {
  NouvelObjet(session, "mo_Cube");
  Animate(session);
  dialogs.Queue(dir / "w.bjt");
  ASSERT_TRUE(EnregistreSous(session, dialogs));  // written with its animation
  OuvreMonde(session, dir / "w.bjt", dialogs, nullptr, false);
  EXPECT_EQ(Write(session).Animations().Count(), 0);  // a .bjt opens without them
  NouvelObjet(session, "mo_Sphere");
  dialogs.Queue(ScriptedDialogs::Cancel{});
  EXPECT_FALSE(Enregistre(session, dialogs));  // not straight to w.bjt: the dialog asks where
  EXPECT_EQ(dialogs.FileRequests().size(), 2u);
  std::filesystem::copy_file(dir / "w.bjt", dir / "w.anm");
  OuvreMonde(session, dir / "w.anm", dialogs, nullptr, false);
  EXPECT_EQ(Write(session).Animations().Count(), 1);
  EXPECT_EQ(Write(session).Animations().Animations[0].Frames.size(), 1u);

  // A .bjt without animations is still saved straight to itself.
  NouveauMonde(session, false);
  NouvelObjet(session, "mo_Cube");
  dialogs.Queue(dir / "plain.bjt");
  ASSERT_TRUE(EnregistreSous(session, dialogs));
  OuvreMonde(session, dir / "plain.bjt", dialogs, nullptr, false);
  NouvelObjet(session, "mo_Sphere");
  ASSERT_TRUE(Enregistre(session, dialogs));
  // The three requests are the two save-as dialogs and the cancelled one; the direct save of
  // plain.bjt added none.
  EXPECT_EQ(dialogs.FileRequests().size(), 3u);
  EXPECT_TRUE(dialogs.AllAnswered());
}

// Three failing opens (bad data, a bad animation block, a missing file) each return Keep and add
// one message. Each also leaves the bytes, undo count, modified state, current file, files folder
// and material library unchanged.
TEST_F(FileCommandsTest, AFailedOpenLeavesTheWorldAsItWas) {
  std::filesystem::create_directory(dir / "other");
  // Shared start of broken.bjt: it announces two objects, and its first cube is well formed.
  const std::string objects =
      "<FichierZelmor><NbObjets>2</NbObjets><Objets><TGLCube name=\"Kept\" type=\"object\"/>";
  // The second cube carries a binary position the loader is expected to reject, so the failure
  // comes after one object was read.
  WriteFile(dir / "other" / "broken.bjt",
            objects +
                "<TGLCube name=\"Odd\" type=\"object\"><Position.Coordinates type=\"binary\">"
                "ABC</Position.Coordinates></TGLCube></Objets></FichierZelmor>");
  // broken.anm announces two animations but holds no animation data.
  WriteFile(dir / "other" / "broken.anm",
            "<FichierZelmor><NbObjets>1</NbObjets><Objets><TGLCube name=\"Two\" type=\"object\">"
            "</TGLCube></Objets><Animations><AnimationsCount>2</AnimationsCount></Animations>"
            "</FichierZelmor>");
  // The broken .anm fails after its world's material library was read.
  TGLMaterialLibrary library;
  // broken.gll is written beside the broken files, so a library is read before the failure. The
  // session's own "Mine" library must remain afterwards.
  library.Materials.push_back({"Brick", {}});
  SaveMaterialLibraryFile(library, dir / "other" / "broken.gll");
  Write(session).Scene().GLMaterialLibrary1.Materials.push_back({"Mine", {}});
  const std::vector<TGLLibMaterial> materials = Write(session).Scene().GLMaterialLibrary1.Materials;
  NouvelObjet(session, "mo_Cube");
  Animate(session);
  dialogs.Queue(dir / "w.anm");
  ASSERT_TRUE(EnregistreSous(session, dialogs));
  NouvelObjet(session, "mo_Sphere");
  const std::string world = WorldBytes(session);
  // Undo step count before the opens, showing that a failed open neither adds steps nor clears the
  // history.
  const std::size_t steps = session.Undo().UndoCount();
  std::size_t messages = 0;
  // missing.bjt is never created.
  for (const char* name : {"broken.bjt", "broken.anm", "missing.bjt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OuvreMonde(session, dir / "other" / name, dialogs, nullptr, true),
              AnimationWindowChange::Keep);
    EXPECT_EQ(dialogs.Messages().size(), ++messages);
    EXPECT_EQ(WorldBytes(session), world);
    EXPECT_EQ(session.Undo().UndoCount(), steps);
    EXPECT_TRUE(session.IsModified());
    EXPECT_EQ(session.CurrentFile, dir / "w.anm");
    EXPECT_EQ(session.Options.FilesFolder, dir.path());
    EXPECT_EQ(Write(session).Scene().GLMaterialLibrary1.Materials, materials);
  }
  // The history still works after the failed opens: undoing the sphere leaves only the cube.
  session.Undo().Undo();
  EXPECT_EQ(Write(session).World().Count(), 1);
}

}  // namespace
}  // namespace zelmor::test
