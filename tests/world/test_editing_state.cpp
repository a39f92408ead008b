#include "world/editing_state.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/primitives.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

// Records what the editing state does to the object chooser; sorts like the real one.
class FakeObjectList : public ObjectList {
 public:
  std::vector<std::pair<std::string, TGLBaseSceneObject*>> items;
  std::string chosen;  // empty: no item chosen
  int clears = 0;

  void Clear() override {
    items.clear();
    chosen.clear();
    ++clears;
  }
  void Add(const std::string& text, TGLBaseSceneObject* object) override {
    auto at = items.begin();
    while (at != items.end() && at->first < text) ++at;
    items.insert(at, {text, object});
  }
  void Choose(const std::string& text) override {
    chosen.clear();
    for (const auto& item : items)
      if (item.first == text) chosen = text;
  }
  void ChooseNone() override { chosen.clear(); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.first);
    return out;
  }
};

class EditingStateTest : public ::testing::Test {
 protected:
  EditingStateTest() : state(scene.World(), scene.FixedObjects()) {
    for (const char* name : {"Cube", "Sphere", "Anneau"}) {
      auto& o = scene.World().AddNewChild<TGLCube>();
      o.Name = name;
      objects.push_back(&o);
    }
    state.ListeObjets = &list;
    state.MetAJourMenuScene = [this] { ++menuUpdates; };
  }

  MainScene scene;
  EditingState state;
  FakeObjectList list;
  std::vector<TGLBaseSceneObject*> objects;
  int menuUpdates = 0;
};

TEST_F(EditingStateTest, StartsOnTheWorldWithTheFixedObjects) {
  EXPECT_EQ(state.World, &scene.World());
  EXPECT_EQ(state.GroupeCourant, &scene.World());
  EXPECT_TRUE(state.ListeSelection.empty());
  EXPECT_EQ(state.ObjetSelectionne, nullptr);
  EXPECT_TRUE(state.IsFixed(scene.XYZGrid1()));
  EXPECT_TRUE(state.IsFixed(scene.Target()));
  EXPECT_FALSE(state.IsFixed(scene.World()));
  EXPECT_FALSE(state.PressePapiers.full);
}

TEST_F(EditingStateTest, RafraichitFillsTheListAndUpdatesTheMenu) {
  state.Selectionne(objects[1], true);
  state.Rafraichit();
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"Anneau", "Cube", "Sphere"}));
  EXPECT_EQ(list.items[0].second, objects[2]);
  EXPECT_EQ(list.chosen, "Sphere");
  EXPECT_EQ(menuUpdates, 1);

  // The list follows the editing context: a joined group shows its own children.
  auto& inner = objects[0]->AddNewChild<TGLSphere>();
  inner.Name = "Inner";
  state.Deselectionne();
  state.GroupeCourant = objects[0];
  state.Rafraichit();
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"Inner"}));
  EXPECT_EQ(list.chosen, "");
  EXPECT_EQ(menuUpdates, 2);

  // Without an object list and a menu hook nothing is called.
  state.ListeObjets = nullptr;
  state.MetAJourMenuScene = nullptr;
  int clears = list.clears;
  state.Rafraichit();
  EXPECT_EQ(list.clears, clears);
}

TEST_F(EditingStateTest, ExclusiveSelectionReplacesTheSelection) {
  state.Rafraichit();
  state.Selectionne(objects[0], true);
  state.Selectionne(objects[1], false);
  state.Selectionne(objects[2], true);
  EXPECT_EQ(state.ListeSelection, std::vector<TGLBaseSceneObject*>{objects[2]});
  EXPECT_EQ(state.ObjetSelectionne, objects[2]);
  EXPECT_FALSE(objects[0]->ShowAxes);
  EXPECT_FALSE(objects[1]->ShowAxes);
  EXPECT_TRUE(objects[2]->ShowAxes);
  EXPECT_EQ(list.chosen, "Anneau");

  // Selecting nothing exclusively clears the selection and the list's choice.
  state.Selectionne(nullptr, true);
  EXPECT_TRUE(state.ListeSelection.empty());
  EXPECT_EQ(state.ObjetSelectionne, nullptr);
  EXPECT_FALSE(objects[2]->ShowAxes);
  EXPECT_EQ(list.chosen, "");
}

TEST_F(EditingStateTest, AddedSelectionKeepsTheMainObject) {
  state.Rafraichit();
  // On an empty selection a non-exclusive selection makes the main object.
  state.Selectionne(objects[1], false);
  EXPECT_EQ(state.ObjetSelectionne, objects[1]);
  EXPECT_EQ(list.chosen, "Sphere");
  state.Selectionne(objects[0], false);
  state.Selectionne(nullptr, false);
  EXPECT_EQ(state.ListeSelection, (std::vector<TGLBaseSceneObject*>{objects[1], objects[0]}));
  EXPECT_EQ(state.ObjetSelectionne, objects[1]);
  EXPECT_EQ(list.chosen, "Sphere");
  EXPECT_TRUE(objects[0]->ShowAxes);

  state.MontreAxesSelection(false);
  EXPECT_FALSE(objects[0]->ShowAxes);
  EXPECT_FALSE(objects[1]->ShowAxes);
  state.MontreAxesSelection(true);
  EXPECT_TRUE(objects[0]->ShowAxes);
  EXPECT_FALSE(objects[2]->ShowAxes);

  state.Deselectionne();
  EXPECT_TRUE(state.ListeSelection.empty());
  EXPECT_EQ(state.ObjetSelectionne, nullptr);
  EXPECT_FALSE(objects[0]->ShowAxes);
  EXPECT_FALSE(objects[1]->ShowAxes);
  EXPECT_EQ(list.chosen, "");
}

TEST_F(EditingStateTest, RefillChoosesTheMainObjectByItsPresentName) {
  // A refill chooses the main object by its present name, and nothing outside the context.
  state.Rafraichit();
  state.Selectionne(objects[0], true);
  objects[0]->Name = "Renamed";
  state.RemplitListeObjets();
  EXPECT_EQ(list.chosen, "Renamed");
  state.GroupeCourant = objects[1];
  state.RemplitListeObjets();
  EXPECT_EQ(list.chosen, "");
}

TEST(ChangeEchelleMondeTest, ScalesDirectChildrenAboutTheOrigin) {
  TGLDummyCube world;
  auto& a = world.AddNewChild<TGLCube>();
  a.Position.SetPoint(1, -2, 3);
  a.Scale.SetPoint(1, 2, 0.5f);
  auto& inner = a.AddNewChild<TGLCube>();
  inner.Position.SetPoint(1, 1, 1);
  ChangeEchelleMonde(world, 2);
  EXPECT_EQ(a.Position.AsVector(), glm::vec4(2, -4, 6, 1));
  EXPECT_EQ(a.Scale.AsVector(), glm::vec4(2, 4, 1, 0));
  // Children follow through their parent's scale; their own values stay.
  EXPECT_EQ(inner.Position.AsVector(), glm::vec4(1, 1, 1, 1));
  EXPECT_EQ(inner.Scale.AsVector(), glm::vec4(1, 1, 1, 0));
  EXPECT_EQ(world.Scale.AsVector(), glm::vec4(1, 1, 1, 0));
  ChangeEchelleMonde(world, 0.5f);
  EXPECT_EQ(a.Position.AsVector(), glm::vec4(1, -2, 3, 1));
}

}  // namespace
}  // namespace zelmor
