/*
 * Tests the add-object and import commands on a SessionTest fixture that supplies a session,
 * scripted dialogs and a temporary folder `dir`. Each test queues the dialog answers a command
 * will ask for, runs NouvelObjet, ImporterObjet or ImporterFichier, and then checks the world's
 * children, the selection, the names in use and the undo count. A command that fails or is
 * cancelled must leave the serialized world bytes and the undo count unchanged. The recorded
 * messages and file requests let a test check which file was named and which filter was offered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "editing/object_commands.h"
#include "editing/session_fixture.h"
#include "editing/session_writes.h"
#include "editing/world_edits.h"
#include "scene/primitives.h"
#include "support/gltf_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"
#include "world/my_free_form.h"

namespace zelmor::test {
namespace {

using ObjectCommandsTest = SessionTest;

// The add-object menu's primitives: eight different shapes, each a class the world files read
// back, each one step that leaves it alone selected.
TEST_F(ObjectCommandsTest, EachPrimitiveIsItsOwnShapeAFileCanReadInOneStep) {
  const ClassRegistry classes = EditorClasses();
  std::set<const ShapeMesh*> shapes;
  for (const PrimitiveKind& kind : Primitives()) {
    // The count is taken again for each kind, so each primitive is checked to add exactly one undo
    // step of its own.
    const std::size_t steps = session.Undo().UndoCount();
    TGLBaseSceneObject& o = NouvelObjet(session, kind.item);
    EXPECT_NE(classes.Find(o.ClassName()), nullptr) << kind.item;
    ASSERT_NE(o.Triangulation(), nullptr) << kind.item;
    // Storing the mesh pointers in a set lets the size check after the loop prove that no two
    // kinds share a triangulation.
    shapes.insert(o.Triangulation().get());
    EXPECT_EQ(o.Tag, -1);
    // The new object replaces any earlier selection: after each creation it is the only selected
    // object.
    EXPECT_EQ(Write(session).Selected().Objects(), std::vector<TGLBaseSceneObject*>{&o});
    EXPECT_TRUE(o.ShowAxes);
    EXPECT_EQ(session.Undo().UndoCount(), steps + 1);
  }
  EXPECT_EQ(shapes.size(), std::size(Primitives()));
  // An item the menu does not know makes a cube, named uniquely beside the first.
  TGLBaseSceneObject& other = NouvelObjet(session, "mo_CSG");
  EXPECT_EQ(other.ClassName(), "TGLCube");
  EXPECT_EQ(other.Name, "Cube1");
  EXPECT_EQ(session.Undo().UndoName(), "Cube");  // the item's caption without "&"
}

// A cube named "Cube" already sits at world level, so the cube made inside the joined group
// becomes "Cube1". Names are kept unique across the whole world, not per parent.
TEST_F(ObjectCommandsTest, NewObjectsInAJoinedGroupStayUniqueInTheWorld) {
  NouvelObjet(session, "mo_Cube");
  auto& group =
      AddObject(session, Write(session).World(), std::make_unique<TGLDummyCube>(), -1, "Groupe");
  session.SetGroupeCourant(group);
  TGLBaseSceneObject& inner = NouvelObjet(session, "mo_Cube");
  EXPECT_EQ(inner.Parent(), &group);
  EXPECT_EQ(inner.Name, "Cube1");
}

TEST_F(ObjectCommandsTest, ImportPutsAUniquelyNamedGroupUnderTheWorld) {
  {
    // The second session lives in its own scope, so the file it writes is complete before the main
    // session reads it.
    EditorSession other;
    other.SetTexts(&CommandTexts());
    NouvelObjet(other, "mo_Cube");
    NouvelObjet(other, "mo_Cube");
    ASSERT_TRUE(WriteWorld(other, dialogs, dir / "two.bjt"));
  }
  NouvelObjet(session, "mo_Cube");
  auto& group =
      AddObject(session, Write(session).World(), std::make_unique<TGLDummyCube>(), -1, "Groupe");
  session.SetGroupeCourant(group);
  dialogs.Queue(dir / "two.bjt");
  // The import still lands under the world even with a group joined: it becomes the third child,
  // after the first cube and the group.
  ImporterObjet(session, dialogs, "Import");
  ASSERT_EQ(Write(session).World().Count(), 3);
  TGLBaseSceneObject& container = Write(session).World().Child(2);
  EXPECT_EQ(container.Name, "Objet");
  ASSERT_EQ(container.Count(), 2);
  // The imported cubes are renamed against the "Cube" already in this session and come out as
  // Cube1 and Cube2.
  EXPECT_EQ(container.Child(0).Name, "Cube1");
  EXPECT_EQ(container.Child(1).Name, "Cube2");
  EXPECT_TRUE(Write(session).Selected().Empty());
  EXPECT_EQ(dialogs.FileRequests().back().filter, "Objects (*.bjt)|*.bjt");
  // One undo removes the whole imported container, and the names it took are released with it.
  session.Undo().Undo();
  EXPECT_EQ(Write(session).World().Count(), 2);
  // The names are free again.
  EXPECT_FALSE(Write(session).Names().IsTaken("Cube1"));
}

TEST_F(ObjectCommandsTest, FilesThatCannotBeReadAddNothingAndLeaveNoStep) {
  // The OBJ face refers to vertex 9 while only two vertices are defined.
  WriteFile(dir / "broken.obj", "v 0 0 0\nv 1 0 0\nf 1 2 9\n");
  WriteFile(dir / "model.xyz", "nothing");
  // The first object is readable and the second is damaged. The checks below show that a partly
  // read file adds nothing at all.
  WriteFile(dir / "broken.bjt",
            "<FichierZelmor><NbObjets>2</NbObjets><Objets><TGLCube name=\"Kept\" type=\"object\"/>"
            "<TGLCube name=\"Odd\" type=\"object\"><Position.Coordinates type=\"binary\">"
            "ABC</Position.Coordinates></TGLCube></Objets></FichierZelmor>");
  NouvelObjet(session, "mo_Cube");
  const std::string before = WorldBytes(session);
  const std::size_t steps = session.Undo().UndoCount();
  // The three model imports fail in different ways: a bad face index, an unknown extension and a
  // file that does not exist.
  for (const char* name : {"broken.obj", "model.xyz", "missing.stl"}) {
    dialogs.Queue(dir / name);
    ImporterFichier(session, dialogs, "Model");
  }
  dialogs.Queue(dir / "broken.bjt");
  ImporterObjet(session, dialogs, "Import");
  // One message for each of the four failures, and each one names the file's path inside the
  // temporary folder.
  EXPECT_EQ(dialogs.Messages().size(), 4u);
  for (const std::string& m : dialogs.Messages())
    EXPECT_NE(m.find(dir.path().string()), m.npos) << m;
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_EQ(session.Undo().UndoCount(), steps);
  // Only the cube made before the imports holds a name, so nothing from the partly read file was
  // registered.
  EXPECT_EQ(Write(session).Names().Size(), 1u);
}

TEST_F(ObjectCommandsTest, ModelImportIsSelectedAndCancelChangesNothing) {
  std::filesystem::copy_file(std::filesystem::path(ZELMOR_TEST_DATA) / "models/tetra_ascii.stl",
                             dir / "tetra.stl");
  // Cancelling the file dialog adds no object and no undo step.
  dialogs.Queue(ScriptedDialogs::Cancel{});
  ImporterFichier(session, dialogs, "Model");
  EXPECT_EQ(Write(session).World().Count(), 0);
  EXPECT_EQ(session.Undo().UndoCount(), 0u);
  dialogs.Queue(dir / "tetra.stl");
  ImporterFichier(session, dialogs, "Model");
  ASSERT_EQ(Write(session).World().Count(), 1);
  auto& model = static_cast<TMyFreeForm&>(Write(session).World().Child(0));
  EXPECT_EQ(model.Name, "File");
  // NomFichier holds the bare file name "tetra.stl", not the full path in the temporary folder.
  EXPECT_EQ(model.NomFichier, "tetra.stl");
  EXPECT_EQ(Write(session).Selected().Main(), &model);
  EXPECT_EQ(session.Undo().UndoCount(), 1u);
  // The filter is matched with find because the model dialog offers the STL entry among other
  // formats.
  EXPECT_NE(dialogs.FileRequests().back().filter.find("Stereolithography files (*.stl)|*.stl"),
            std::string::npos);
}

// A glTF model imports as any other: a model named "File" tied to its file, its material in the
// library; a damaged one is told by the file's name and adds nothing.
TEST_F(ObjectCommandsTest, GltfModelsImportAndDamagedOnesAreTold) {
  WriteFile(dir / "quad.glb", GltfModel::Quad().Glb());
  dialogs.Queue(dir / "quad.glb");
  ImporterFichier(session, dialogs, "Model");
  ASSERT_EQ(session.World().Count(), 1);
  auto& model = static_cast<TMyFreeForm&>(session.World().Child(0));
  EXPECT_EQ(model.Name, "File");
  EXPECT_EQ(model.NomFichier, "quad.glb");
  EXPECT_EQ(model.MaxExtent(), glm::vec3(3, 1, 0));
  EXPECT_NE(session.Scene().GLMaterialLibrary1.Find("Paint"), nullptr);
  EXPECT_TRUE(dialogs.Messages().empty());

  std::string damaged = GltfModel::Quad().Glb();
  // Cutting the binary glTF to half its length is enough to make it unreadable.
  damaged.resize(damaged.size() / 2);
  WriteFile(dir / "damaged.glb", damaged);
  dialogs.Queue(dir / "damaged.glb");
  ImporterFichier(session, dialogs, "Model");
  EXPECT_EQ(session.World().Count(), 1);
  // The count is still 1, the step of the first import: the damaged file added no step.
  EXPECT_EQ(session.Undo().UndoCount(), 1u);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_NE(dialogs.Messages()[0].find((dir / "damaged.glb").string()), std::string::npos)
      << dialogs.Messages()[0];
}

}  // namespace
}  // namespace zelmor::test
