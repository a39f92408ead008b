/*
 * Tests the export commands for POV, mesh, glTF, web page and VRML, plus Save As for overwrites.
 * Each test runs a command with scripted answers and checks the files written, the messages shown,
 * the file dialog requests, the files folder, and that the world bytes and the undo count stay as
 * they were. The fixture marks the session clean after the cube and then adds a sphere, so the
 * session starts modified with two steps. The tests check that exports leave both unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "editing/editor_session.h"
#include "editing/export_commands.h"
#include "editing/file_commands.h"
#include "editing/object_commands.h"
#include "editing/session_fixture.h"
#include "editing/session_writes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace zelmor::test {
namespace {

class ExportCommandsTest : public SessionTest {
 protected:
  ExportCommandsTest() {
    NouvelObjet(session, "mo_Cube");
    // Marking clean between the two creations leaves the session modified, so a test can tell that
    // an export neither saves nor clears that state.
    session.Undo().MarkClean();
    NouvelObjet(session, "mo_Sphere");
  }
};

TEST_F(ExportCommandsTest, ExportsWriteTheirFilesWithoutAStepOrASave) {
  std::filesystem::create_directory(dir / "out");
  const std::string world = WorldBytes(session);
  dialogs.Queue(dir / "out" / "scene.pov");
  ExportPovCommand(session, dialogs);
  dialogs.Queue(dir / "out" / "scene.glsm");
  ExportMeshCommand(session, dialogs);
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_EQ(ReadFile(dir / "out" / "scene.pov").rfind("// povray code generated", 0), 0u);
  EXPECT_NE(ReadFile(dir / "out" / "scene.pov").find("#declare Sphere ="), std::string::npos);
  EXPECT_GT(std::filesystem::file_size(dir / "out" / "scene.glsm"), 0u);
  // The mesh export also writes a .gll file beside the .glsm file.
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "scene.gll"));
  ASSERT_EQ(dialogs.FileRequests().size(), 2u);
  EXPECT_EQ(dialogs.FileRequests()[0].defaultExtension, ".pov");
  // The first dialog opens in the fixture's folder. A successful export then moves the files
  // folder to where the file went.
  EXPECT_EQ(dialogs.FileRequests()[0].initialFolder, dir.path());
  EXPECT_EQ(dialogs.FileRequests()[1].defaultExtension, ".glsm");
  EXPECT_EQ(session.Options.FilesFolder, dir / "out");
  EXPECT_EQ(session.Undo().UndoCount(), 2u);
  EXPECT_TRUE(session.IsModified());
  EXPECT_TRUE(Write(session).Selected().Empty());
  EXPECT_EQ(WorldBytes(session), world);
}

TEST_F(ExportCommandsTest, GltfExportWritesBesideItAndTellsWhatItLeftOut) {
  // An animation without frames cannot be said in the file.
  Write(session).Animations().AddAnimation("Vide");
  const std::string world = WorldBytes(session);
  dialogs.Queue(dir / "scene.gltf");
  ExportGltfCommand(session, dialogs, nullptr);
  ASSERT_EQ(dialogs.FileRequests().size(), 1u);
  // The dialog suggests .glb, but the chosen .gltf name leads to a separate scene.bin that the
  // file refers to.
  EXPECT_EQ(dialogs.FileRequests()[0].defaultExtension, ".glb");
  EXPECT_NE(ReadFile(dir / "scene.gltf").find("\"uri\":\"scene.bin\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "scene.bin"));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_NE(dialogs.Messages()[0].find("\"Vide\""), std::string::npos);
  EXPECT_EQ(WorldBytes(session), world);
  EXPECT_EQ(session.Undo().UndoCount(), 2u);
}

// The page is named after the world's file, says the editor's words, starts on the animation the
// editor shows, and the export leaves the world and the player as they were.
TEST_F(ExportCommandsTest, WebPageIsTheOpenWorldInTheEditorsLanguage) {
  MapTexts texts;
  texts.Set("Page\\Language", "en");
  texts.Set("Page\\Play", "Play it");
  session.SetTexts(&texts);
  // The title comes from this file name without its extension, with < and > escaped.
  session.CurrentFile = dir / "Ma <maison>.bjt";
  TGLBaseSceneObject& cube = session.World().Child(0);
  TObjAnimations& model = Write(session).Animations();
  for (const char* name : {"Premiere", "Seconde"}) {
    model.AddAnimation(name);
    for (float x : {0.0f, 4.0f}) {
      cube.Position.SetPoint(x, 0, 0);
      TObjFrame& frame = model.Animations.back().Frames.emplace_back();
      frame.Duree = 1000;
      frame.AddObject(cube);
    }
  }
  // Puts the cube where no frame puts it, so any playback left behind by the export would show.
  cube.Position.SetPoint(9, 9, 9);
  // Current = 1 selects "Seconde", the animation the page must start on.
  model.Current = 1;
  const std::string world = WorldBytes(session);

  dialogs.Queue(dir / "page.html");
  ExportHtmlCommand(session, dialogs, nullptr);
  EXPECT_TRUE(dialogs.Messages().empty());
  ASSERT_EQ(dialogs.FileRequests().size(), 1u);
  EXPECT_EQ(dialogs.FileRequests()[0].defaultExtension, ".html");
  const std::string page = ReadFile(dir / "page.html");
  EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(page.find("<title>Ma &lt;maison&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("\"play\":\"Play it\""), std::string::npos);
  EXPECT_NE(page.find("\"animation\":\"Seconde\""), std::string::npos);
  EXPECT_EQ(WorldBytes(session), world);
  EXPECT_EQ(model.Current, 1);
  EXPECT_EQ(cube.Position.X(), 9);
  EXPECT_EQ(session.Undo().UndoCount(), 2u);
}

TEST_F(ExportCommandsTest, AFileThatCannotBeWrittenIsToldAndAnOldOneStays) {
  WriteFile(dir / "old.pov", "kept");
  // A folder in place of the target makes the mesh write fail, just as the missing folder does for
  // the POV file.
  std::filesystem::create_directory(dir / "scene.glsm");  // a folder where the file should go
  dialogs.Queue(dir / "missing" / "scene.pov");
  ExportPovCommand(session, dialogs);
  dialogs.Queue(dir / "scene.glsm");
  ExportMeshCommand(session, dialogs);
  EXPECT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(ReadFile(dir / "old.pov"), "kept");
  // A failed export leaves the files folder where it was.
  EXPECT_EQ(session.Options.FilesFolder, dir.path());
  // A cancelled dialog shows no message.
  dialogs.Queue(ScriptedDialogs::Cancel{});
  ExportPovCommand(session, dialogs);
  EXPECT_EQ(dialogs.Messages().size(), 2u);
}

TEST_F(ExportCommandsTest, AnExistingFileIsReplacedOnlyAfterYes) {
  struct Case {
    const char* name;
    void (*run)(EditorSession&, Dialogs&);
  } cases[] = {
      {"scene.pov", [](EditorSession& s, Dialogs& d) { ExportPovCommand(s, d); }},
      {"scene.glsm", [](EditorSession& s, Dialogs& d) { ExportMeshCommand(s, d); }},
      {"scene.glb", [](EditorSession& s, Dialogs& d) { ExportGltfCommand(s, d, nullptr); }},
      {"scene.html", [](EditorSession& s, Dialogs& d) { ExportHtmlCommand(s, d, nullptr); }},
      {"world.bjt", [](EditorSession& s, Dialogs& d) { EnregistreSous(s, d); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir / c.name;
    WriteFile(file, "kept");
    // Two answers for each run: the file name, then the answer to the replace question. "No" must
    // leave the old content in place.
    dialogs.Queue(file);
    dialogs.Queue(false);
    c.run(session, dialogs);
    EXPECT_EQ(ReadFile(file), "kept");
    ASSERT_EQ(dialogs.Asked().back().kind, DialogKind::YesNo);
    EXPECT_EQ(dialogs.Asked().back().text, std::string(c.name) + " exists. Replace?");
    // Even for Save As, declining leaves the session modified.
    EXPECT_TRUE(session.IsModified());
    dialogs.Queue(file);
    dialogs.Queue(true);
    c.run(session, dialogs);
    EXPECT_NE(ReadFile(file), "kept");
  }
  EXPECT_TRUE(dialogs.AllAnswered());
  EXPECT_TRUE(dialogs.Messages().empty());
}

// With animations the export asks which to write; the chosen one is played for the file only:
// the world, its animations and the player stay as they were, and no sound plays.
TEST_F(ExportCommandsTest, PovExportOffersTheAnimationsAndLeavesTheWorldAsItWas) {
  TGLBaseSceneObject& cube = session.World().Child(0);
  TObjAnimations& model = Write(session).Animations();
  model.AddAnimation("Roule");
  for (float x : {0.0f, 4.0f}) {
    cube.Position.SetPoint(x, 0, 0);
    TObjFrame& frame = model.Animations[0].Frames.emplace_back();
    frame.Duree = 1000;
    for (const auto& child : session.World().Children()) frame.AddObject(*child);
  }
  cube.Position.SetPoint(9, 9, 9);  // where no frame puts it
  model.Current = 0;
  model.Animations[0].CurrentFrame = 1;
  model.Compact();  // as during playback
  const std::string world = WorldBytes(session);

  // The first answer goes to the animation question. Here 1 picks "Roule" and 0 means the still
  // scene.
  dialogs.Queue(1);
  dialogs.Queue(dir / "roule.pov");
  ExportPovCommand(session, dialogs);
  EXPECT_TRUE(dialogs.Messages().empty());
  ASSERT_EQ(dialogs.Asked().at(0).kind, DialogKind::NextAnimation);
  // 26 placement rows match Final_Frame=25 when counting from 0.
  EXPECT_NE(ReadFile(dir / "roule.pov").find("Cube_Placement = array[26][12]"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "roule.ini").find("Final_Frame=25\r\n"), std::string::npos);
  EXPECT_EQ(WorldBytes(session), world);
  EXPECT_EQ(cube.Position.AsAffine(), glm::vec3(9, 9, 9));
  EXPECT_EQ(model.Current, 0);
  EXPECT_EQ(model.Animations[0].CurrentFrame, 1);
  // The compacted state that playback set must survive the export.
  EXPECT_TRUE(model.Compacted);

  dialogs.Queue(0);  // none: the still scene
  dialogs.Queue(dir / "fixe.pov");
  ExportPovCommand(session, dialogs);
  EXPECT_NE(ReadFile(dir / "fixe.pov").find("#declare Cube ="), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixe.ini"));
  // The cancel answers the animation question, so no third file dialog opens, and the count of
  // file requests stays at 2.
  dialogs.Queue(ScriptedDialogs::Cancel{});
  ExportPovCommand(session, dialogs);
  EXPECT_TRUE(dialogs.AllAnswered());
  EXPECT_EQ(dialogs.FileRequests().size(), 2u);
}

// The VRML command takes only the dialogs. Each call shows the same message and leaves the
// selection, the files folder and the world untouched.
TEST_F(ExportCommandsTest, VrmlOnlySaysItIsNotDone) {
  const std::string world = WorldBytes(session);
  Write(session).Selected().Select(&Write(session).World().Child(0), true);
  ExportVrmlCommand(dialogs);
  ExportVrmlCommand(dialogs);
  EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{"pas fait", "pas fait"}));
  EXPECT_EQ(Write(session).Selected().Size(), 1u);
  EXPECT_EQ(session.Options.FilesFolder, dir.path());
  EXPECT_EQ(WorldBytes(session), world);
}

}  // namespace
}  // namespace zelmor::test
