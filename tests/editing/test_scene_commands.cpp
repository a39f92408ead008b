/*
 * Tests the scene menu's commands: which items show for a selection, colour, texture,
 * transparency, the torus radius, delete, rename, select all and scale all. Each test takes the
 * serialized world bytes before the command, queues the dialog answers (colours, yes/no, texts, or
 * slider and number scripts that list the positions to move through and whether the dialog ends
 * with Escape), and then checks the materials, names, undo count and labels the dialogs showed.
 * ExpectUndoRedo is called with the bytes from before the command. A cancelled dialog must leave
 * those bytes and the undo count as they were.
 */
#include <gtest/gtest.h>

#include "editing/clipboard_commands.h"
#include "editing/drag.h"
#include "editing/editor_session.h"
#include "editing/object_commands.h"
#include "editing/scene_commands.h"
#include "editing/session_fixture.h"
#include "editing/session_writes.h"
#include "editing/world_edits.h"
#include "scene/primitives.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace zelmor::test {
namespace {

class SceneCommandsTest : public SessionTest {
 protected:
  // Casts a world child to TGLCustomSceneObject so a test can reach its Material. The index counts
  // top-level children only.
  TGLCustomSceneObject& Custom(int index) {
    return static_cast<TGLCustomSceneObject&>(Write(session).World().Child(index));
  }
};

TEST_F(SceneCommandsTest, MenuItemsFollowTheSelection) {
  TGLBaseSceneObject& cube = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& torus = NouvelObjet(session, "mo_Tore");
  // A plain cube serves as the group: the sphere is reparented under it.
  TGLBaseSceneObject& group = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& inner = NouvelObjet(session, "mo_Sphere");
  Reparent(session, {&inner}, group);
  struct Case {
    const char* what;
    std::vector<TGLBaseSceneObject*> selected;
    SceneMenuItems shown;
  } cases[] = {
      {"none", {}, {}},
      {"one cube", {&cube}, {true, true, false, true, false, false, false, false}},
      {"one torus", {&torus}, {true, true, true, true, false, false, false, false}},
      {"torus and cube", {&torus, &cube}, {false, true, false, true, false, true, false, false}},
      {"a group", {&group}, {true, true, false, true, false, false, true, false}},
  };
  for (const Case& c : cases) {
    Write(session).Selected().Clear();
    Write(session).Selected().SelectMany(c.selected);
    EXPECT_EQ(VisibleSceneItems(session), c.shown) << c.what;
  }
  Write(session).Selected().Select(&cube, true);
  // After a copy, paste is offered even when nothing is selected.
  CopySelection(session);
  Write(session).Selected().Clear();
  EXPECT_TRUE(VisibleSceneItems(session).paste);
  // Once the group is joined, its own child can be selected, and the menu offers taking it out of
  // the group.
  session.SetGroupeCourant(group);
  Write(session).Selected().Select(&inner, true);
  const SceneMenuItems inside = VisibleSceneItems(session);
  EXPECT_TRUE(inside.separateFromGroup);
  EXPECT_TRUE(inside.properties);
  EXPECT_TRUE(inside.paste);
}

TEST_F(SceneCommandsTest, ColourReachesEveryObjectOfAGroupAndMakesItOpaque) {
  TGLBaseSceneObject& group = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& inner = NouvelObjet(session, "mo_Sphere");
  Reparent(session, {&inner}, group);
  auto& groupMaterial = static_cast<TGLCustomSceneObject&>(group).Material;
  // Diffuse (0.5, 0.25, 1.0, 0.3) opens the colour dialog at 128, 64, 255: each channel is
  // multiplied by 255 and rounded (127.5 gives 128, 63.75 gives 64), and the alpha is shown as
  // 255.
  groupMaterial.FrontProperties.Diffuse = {0.5f, 0.25f, 1.0f, 0.3f};
  auto& innerMaterial = static_cast<TGLCustomSceneObject&>(inner).Material;
  innerMaterial.Texture = {false, "wood.bmp", TTextureMode::tmReplace,
                           TTextureImageAlpha::tiaDefault};
  // The sphere's texture and emission are set so the colour command can be shown to clear them on
  // a child, not only on the selected group.
  innerMaterial.FrontProperties.Emission = {1, 1, 1, 1};
  Write(session).Selected().Select(&group, true);
  const std::string before = WorldBytes(session);
  dialogs.Queue(Rgba8{255, 0, 51, 255});
  ObjectColor(session, dialogs);
  ASSERT_EQ(dialogs.InitialColours().size(), 1u);
  EXPECT_EQ(dialogs.InitialColours()[0], (Rgba8{128, 64, 255, 255}));
  for (auto* m : {&groupMaterial, &innerMaterial}) {
    // The chosen 255, 0, 51 becomes (1, 0, 0.2) because 51/255 = 0.2. Alpha becomes 1, so the
    // material turns opaque.
    EXPECT_EQ(m->FrontProperties.Diffuse, glm::vec4(1, 0, 0.2f, 1));
    EXPECT_EQ(m->FrontProperties.Emission, glm::vec4(0, 0, 0, 1));
    EXPECT_TRUE(m->Texture.Disabled);
    EXPECT_TRUE(m->Texture.PictureFileName.empty());
  }
  // Two creations, one reparent and one colour step: the colour change to both materials counts as
  // a single step.
  EXPECT_EQ(session.Undo().UndoCount(), 4u);
  ExpectUndoRedo(before);
  dialogs.Queue(ScriptedDialogs::Cancel{});
  ObjectColor(session, dialogs);
  EXPECT_EQ(session.Undo().UndoCount(), 4u);
}

TEST_F(SceneCommandsTest, TextureOfAnUnreadablePictureChangesNothing) {
  NouvelObjet(session, "mo_Cube");
  const std::string before = WorldBytes(session);
  WriteFile(dir / "broken.bmp", "not a picture");
  dialogs.Queue(dir / "broken.bmp");
  // The check passed in rejects the picture, so the command reports it and changes nothing. The
  // count stays at 1, the cube's creation.
  ObjectTexture(session, dialogs, false, [](const std::filesystem::path&) { return false; });
  EXPECT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_EQ(session.Undo().UndoCount(), 1u);
  ASSERT_EQ(dialogs.FileRequests().size(), 1u);
  EXPECT_EQ(dialogs.FileRequests()[0].filter,
            "All (*.dib;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|"
            "*.dib;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf");
  // The file dialog opens in the temporary folder.
  EXPECT_EQ(dialogs.FileRequests()[0].initialFolder, dir.path());

  dialogs.Queue(dir / "missing.bmp");
  ObjectTexture(session, dialogs, true);  // the default check: a file that does not open
  EXPECT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(WorldBytes(session), before);
}

TEST_F(SceneCommandsTest, TransparentTextureSetsTheTopLeftColourMode) {
  NouvelObjet(session, "mo_Cube");
  const std::string before = WorldBytes(session);
  WriteFile(dir / "leaf.bmp", "BM pixels");
  dialogs.Queue(dir / "leaf.bmp");
  // The transparent flag set to true, with a check that accepts the file, gives transparency
  // blending, replace mode and the top-left-pixel alpha.
  ObjectTexture(session, dialogs, true, [](const std::filesystem::path&) { return true; });
  const TGLMaterial& m = Custom(0).Material;
  EXPECT_FALSE(m.Texture.Disabled);
  // The texture keeps the full path of the picture, not the bare file name.
  EXPECT_EQ(std::filesystem::path(m.Texture.PictureFileName), dir / "leaf.bmp");
  EXPECT_EQ(m.BlendingMode, TBlendingMode::bmTransparency);
  EXPECT_EQ(m.Texture.TextureMode, TTextureMode::tmReplace);
  EXPECT_EQ(m.Texture.ImageAlpha, TTextureImageAlpha::tiaTopLeftPointColorTransparent);
  ExpectUndoRedo(before);
}

TEST_F(SceneCommandsTest, TransparencySliderIsLiveAndEscapePutsTheExactValuesBack) {
  NouvelObjet(session, "mo_Cube");
  NouvelObjet(session, "mo_Sphere");
  // An alpha of 0.287 shows as "28 %": the percentage drops the fraction.
  Custom(0).Material.FrontProperties.Diffuse.a = 0.287f;
  Write(session).Selected().Clear();
  Write(session).Selected().SelectMany(
      {&Write(session).World().Child(0), &Write(session).World().Child(1)});
  const std::string before = WorldBytes(session);

  // The slider moves through 50, 61 and 12 with live effect, then Escape restores the exact 0.287,
  // not the 0.28 a position of 28 would give.
  dialogs.Queue(SliderScript{{50, 61, 12}, true});
  Transparency(session, dialogs);
  EXPECT_EQ(dialogs.SliderLabels(), (std::vector<std::string>{"28 %", "50 %", "61 %", "12 %"}));
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_EQ(Custom(0).Material.FrontProperties.Diffuse.a, 0.287f);
  // Two creations only: the moves that Escape undid add no step.
  EXPECT_EQ(session.Undo().UndoCount(), 2u);

  // Closing with OK without moving writes the main object's slider value, 28/100 = 0.28, to both
  // objects and sets transparency blending on them.
  dialogs.Queue(SliderScript{{}, false});  // opened and closed: the main object's opacity for all
  Transparency(session, dialogs);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(Custom(i).Material.FrontProperties.Diffuse.a, 0.28f);
    EXPECT_EQ(Custom(i).Material.BlendingMode, TBlendingMode::bmTransparency);
  }
  EXPECT_EQ(session.Undo().UndoCount(), 3u);
  ExpectUndoRedo(before);
}

TEST_F(SceneCommandsTest, TorusSliderCoversOneHundredthToOneAndEscapeRestores) {
  auto& torus = static_cast<TGLTorus&>(NouvelObjet(session, "mo_Tore"));
  const std::string before = WorldBytes(session);
  dialogs.Queue(SliderScript{{0, 100, 49}, true});
  ToreMinorRadius(session, dialogs);
  // Slider position p shows 0.01 + p/100: 0 gives 0.01, 100 gives 1.01 and 49 gives 0.50. The
  // first label is the torus's starting radius, 0.10.
  EXPECT_EQ(dialogs.SliderLabels(), (std::vector<std::string>{"0.10", "0.01", "1.01", "0.50"}));
  EXPECT_EQ(torus.Params.minorRadius, 0.1f);
  EXPECT_EQ(WorldBytes(session), before);

  dialogs.Queue(SliderScript{{0, 100, 49}, false});
  ToreMinorRadius(session, dialogs);
  // The same moves ending with OK keep the last position, 49, so the radius is 0.5, in one step
  // after the creation.
  EXPECT_FLOAT_EQ(torus.Params.minorRadius, 0.5f);
  EXPECT_EQ(session.Undo().UndoCount(), 2u);
  ExpectUndoRedo(before);
}

TEST_F(SceneCommandsTest, DeleteAsksAndTakesTheObjectsOutOfTheAnimations) {
  NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& group = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& inner = NouvelObjet(session, "mo_Sphere");
  NouvelObjet(session, "mo_Tore");
  Reparent(session, {&inner}, group);
  TObjAnimations& animations = Write(session).Animations();
  animations.AddAnimation("walk");
  // Two frames, each holding every top-level object, so the group's entry carries the sphere as
  // its child.
  for (int f = 0; f < 2; ++f) {
    TObjFrame frame;
    for (const auto& child : Write(session).World().Children()) frame.AddObject(*child);
    animations.Animations[0].Frames.push_back(frame);
  }
  Write(session).Selected().Clear();
  Write(session).Selected().SelectMany({&group, &Write(session).World().Child(0)});
  const std::string before = WorldBytes(session);

  // Answering no to the question keeps the world and the two selected objects.
  dialogs.Queue(false);
  DeleteSelection(session, dialogs);
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_EQ(Write(session).Selected().Size(), 2u);

  dialogs.Queue(true);
  DeleteSelection(session, dialogs);
  // Deleting the group and the first cube, with the sphere inside the group, leaves only the torus
  // in the world and in every frame.
  EXPECT_EQ(Write(session).World().Count(), 1);
  EXPECT_TRUE(Write(session).Selected().Empty());
  for (const TObjFrame& frame : animations.Animations[0].Frames) {
    ASSERT_EQ(frame.Components.size(), 1u);
    EXPECT_EQ(frame.Components[0].SceneObject, &Write(session).World().Child(0));
  }
  ExpectUndoRedo(before);
  // Undo puts the frame entries back in their old order, with the group at index 1 and the sphere
  // as its child.
  session.Undo().Undo();
  EXPECT_EQ(animations.Animations[0].Frames[1].Components[1].SceneObject, &group);
  EXPECT_EQ(animations.Animations[0].Frames[1].Components[1].Children[0].SceneObject, &inner);
}

TEST_F(SceneCommandsTest, RenameFollowsTheNamingRules) {
  TGLBaseSceneObject& cube = NouvelObjet(session, "mo_Cube");
  NouvelObjet(session, "mo_Sphere");
  struct Case {
    ScriptedDialogs::Answer answer;
    const char* name;
  } cases[] = {{std::string("Box"), "Box"},       {std::string("Sphere"), "Sphere1"},
               {std::string(""), "SansNom"},      {std::string("World"), "World1"},
               {std::string("2 bad"), "SansNom"}, {ScriptedDialogs::Cancel{}, "SansNom"},
               {std::string("sphere"), "sphere1"}};
  for (const Case& c : cases) {
    Write(session).Selected().Select(&cube, true);
    dialogs.Queue(c.answer);
    RenameObject(session, dialogs);
    EXPECT_EQ(cube.Name, c.name);
  }
  // The first rename dialog opens on the object's current name.
  EXPECT_EQ(dialogs.InitialTexts().front(), "Cube");
  // Two creations plus six renames: the cancelled one adds no step.
  EXPECT_EQ(session.Undo().UndoCount(), 2u + 6u);
  while (session.Undo().UndoCount() > 2) session.Undo().Undo();
  EXPECT_EQ(cube.Name, "Cube");
}

TEST_F(SceneCommandsTest, SelectAllTakesTheChildrenOfTheEditingContext) {
  TGLBaseSceneObject& a = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& b = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& c = NouvelObjet(session, "mo_Cube");
  Reparent(session, {&c}, b);
  // With no group joined, Select All takes only the world's direct children, so c, which lies
  // under b, is left out.
  SelectAll(session);
  EXPECT_EQ(Write(session).Selected().Objects(), (std::vector<TGLBaseSceneObject*>{&a, &b}));
  session.SetGroupeCourant(b);
  SelectAll(session);
  EXPECT_EQ(Write(session).Selected().Objects(), (std::vector<TGLBaseSceneObject*>{&c}));
}

TEST_F(SceneCommandsTest, ScaleAllStandsAtTheLastValueAndCancelPutsTheWorldBack) {
  TGLBaseSceneObject& a = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& b = NouvelObjet(session, "mo_Sphere");
  SetPlacement(session, a, MovedBy(a, {1.1f, -2.3f, 0.7f}));
  Placement scaled = Placement::Of(b);
  scaled.scale = {0.3f, 1.7f, 2.9f, 0};
  SetPlacement(session, b, scaled);
  const std::string before = WorldBytes(session);

  // Values typed and then dropped with Escape leave the world as it was. Four steps come from two
  // creations and two placements.
  dialogs.Queue(NumberScript{{2, 0.001, 7}, false});
  ScaleAll(session, dialogs);
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_EQ(session.Undo().UndoCount(), 4u);
  // OK at 1, the size the dialog opened at, changes nothing and so adds no step.
  dialogs.Queue(NumberScript{{3, 1}, true});  // OK back at the opening size: no step
  ScaleAll(session, dialogs);
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_EQ(session.Undo().UndoCount(), 4u);

  dialogs.Queue(NumberScript{{2, 4}, true});
  ScaleAll(session, dialogs);
  // A factor of 4 multiplies positions and scales: (1.1, -2.3, 0.7) becomes (4.4, -9.2, 2.8), and
  // scale (0.3, 1.7, 2.9) becomes (1.2, 6.8, 11.6), all in one step.
  EXPECT_EQ(a.Position.AsAffine(), glm::vec3(4.4f, -9.2f, 2.8f));
  EXPECT_EQ(glm::vec3(b.Scale.AsVector()), glm::vec3(1.2f, 6.8f, 11.6f));
  EXPECT_EQ(session.Undo().UndoCount(), 5u);
  ExpectUndoRedo(before);
}

}  // namespace
}  // namespace zelmor::test
