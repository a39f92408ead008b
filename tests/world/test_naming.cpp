/*
 * Tests NommeObjet, NomsUniques, NameIndex and the reserved names. The rules are pinned both by a
 * table of examples and by reference versions that search the whole tree for every candidate name;
 * randomized worlds then require the real functions to give exactly the reference's names in the
 * same visit order. When NommeObjet works from a NameIndex, the test keeps the index in step with
 * the tree itself, through Add, AddSubtree and RemoveSubtree, before each name is chosen.
 */
#include "world/naming.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/primitives.h"
#include "world/reserved_names.h"

namespace zelmor {
namespace {

// Adds a cube with exactly the given name, without any naming rule, so tests can build clashing
// names.
TGLBaseSceneObject& Add(TGLBaseSceneObject& parent, const std::string& name) {
  auto& o = parent.AddNewChild<TGLCube>();
  o.Name = name;
  return o;
}

// The naming steps done the slow, obvious way: a search of the whole tree per candidate.
void ReferenceNommeObjet(TGLBaseSceneObject& root, TGLBaseSceneObject& object,
                         std::string baseName) {
  // The name is cleared first so the object does not block its own name; baseName is a copy, so
  // clearing cannot empty it even when object.Name is passed.
  object.Name.clear();
  // A name is taken when any object under root bears it or when it is reserved.
  auto taken = [&](const std::string& n) { return root.FindChild(n) || IsReservedName(n); };
  // An empty or invalid base falls back to SansNom; a free base is kept as it is, trailing digits
  // and all.
  std::string base = baseName.empty() || !IsValidIdentifier(baseName) ? "SansNom" : baseName;
  if (!taken(base)) {
    object.Name = base;
    return;
  }
  while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.pop_back();
  std::string candidate = base;
  for (int counter = 1; taken(candidate); ++counter) candidate = base + std::to_string(counter);
  object.Name = candidate;
}

// Visits children from last to first, each renamed before its own children, so later objects meet
// the earlier names still in place and are the ones that change; for "", "Target", "a b" this
// gives "a b" SansNom, then Target1, then SansNom1.
void ReferenceNomsUniques(TGLBaseSceneObject& root, TGLBaseSceneObject& node) {
  for (int i = node.Count() - 1; i >= 0; --i) {
    TGLBaseSceneObject& child = node.Child(i);
    ReferenceNommeObjet(root, child, child.Name);
    ReferenceNomsUniques(root, child);
  }
}

// Names of the whole subtree in preorder: each child, then all its descendants.
std::vector<std::string> Names(const TGLBaseSceneObject& node) {
  std::vector<std::string> out;
  for (const auto& c : node.Children()) {
    out.push_back(c->Name);
    for (auto& n : Names(*c)) out.push_back(n);
  }
  return out;
}

// Worked cases: with Cube and Cube2 present the stem Cube is taken, so the hole Cube1 is chosen;
// Cube01 is not read as counter 1, so Cube1 is still free; combobox1 clashes with a reserved name
// in another case, and its stem combobox is free.
TEST(NommeObjetTest, ExamplesOfTheNamingRules) {
  struct Case {
    const char* what;
    std::vector<std::string> existing;
    std::string base;
    std::string expected;
  };
  const Case cases[] = {
      {"empty base", {}, "", "SansNom"},
      {"empty base again", {"SansNom"}, "", "SansNom1"},
      {"and again", {"SansNom", "SansNom1"}, "", "SansNom2"},
      {"free base", {"Sphere"}, "Cube", "Cube"},
      {"next counter", {"Cube", "Cube1"}, "Cube", "Cube2"},
      {"digits stripped", {"Cube7"}, "Cube7", "Cube"},
      {"hole is reused", {"Cube", "Cube2"}, "Cube", "Cube1"},
      {"case ignored", {"cube"}, "Cube", "Cube1"},
      {"case ignored on counters", {"CUBE", "cube1"}, "Cube", "Cube2"},
      {"free numbered base kept", {"Cube"}, "Cube12", "Cube12"},
      {"leading zeros are no counter", {"Cube", "Cube01"}, "Cube", "Cube1"},
      {"reserved name moves on", {}, "World", "World1"},
      {"reserved in any case", {}, "combobox1", "combobox"},
      {"reserved numbered", {}, "XYZGrid1", "XYZGrid"},
      {"not an identifier", {"SansNom"}, "2 boxes", "SansNom1"},
      {"non-ASCII letter", {}, "Bo\xC3\xAEte", "SansNom"},
      {"underscore start", {"_"}, "_", "_1"},
  };
  // Each case builds a fresh world holding the existing names plus a Temp object, then names Temp
  // from the base.
  for (const Case& c : cases) {
    TGLDummyCube world;
    for (const auto& n : c.existing) Add(world, n);
    auto& object = Add(world, "Temp");
    NommeObjet(world, object, c.base);
    EXPECT_EQ(object.Name, c.expected) << c.what;
  }
}

// Each new cube is attached, still empty-named, before naming, and gets the next free SansNom
// counter.
TEST(NommeObjetTest, SuccessiveObjectsTakeSuccessiveNames) {
  TGLDummyCube world;
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) {
    auto& o = world.AddNewChild<TGLCube>();
    NommeObjet(world, o, "");
    got.push_back(o.Name);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"SansNom", "SansNom1", "SansNom2"}));
}

TEST(NommeObjetTest, NamesAreUniqueAcrossGroups) {
  // An object in a joined group cannot take a name borne outside it, nor one deep inside.
  TGLDummyCube world;
  Add(world, "Cube");
  auto& group = world.AddNewChild<TGLDummyCube>();
  group.Name = "Groupe";
  Add(Add(group, "Inner"), "Deep");
  auto& fresh = Add(group, "x");
  // fresh lives in the group but is named against the whole world, so the Cube at the top and the
  // Deep two levels down both count.
  NommeObjet(world, fresh, "Cube");
  EXPECT_EQ(fresh.Name, "Cube1");
  NommeObjet(world, fresh, "deep");
  EXPECT_EQ(fresh.Name, "deep1");
  NommeObjet(world, fresh, "Groupe");
  EXPECT_EQ(fresh.Name, "Groupe1");
}

TEST(NommeObjetTest, ObjectOutsideTheRootIsNamedAgainstTheRoot) {
  // Readers name an object before attaching it; its own children are not searched then.
  TGLDummyCube world;
  Add(world, "Cube");
  TGLDummyCube loose;
  Add(loose, "Cube1");
  // loose is not under world, so only world's Cube counts and loose's own child Cube1 does not
  // block the name.
  NommeObjet(world, loose, "Cube");
  EXPECT_EQ(loose.Name, "Cube1");
}

TEST(NommeObjetTest, RenamingToItsOwnNameKeepsIt) {
  TGLDummyCube world;
  Add(world, "Cube");
  auto& o = Add(world, "Cube1");
  NommeObjet(world, o, o.Name);  // the base aliases the name that is cleared
  EXPECT_EQ(o.Name, "Cube1");
}

// With a NameIndex the taken names come from the index, so every change to the tree is reported to
// it here: a new empty-named object through Add or AddSubtree, and a deleted one through
// RemoveSubtree while it still exists, before DeleteChild.
TEST(NommeObjetTest, SharedIndexFollowsRenamesAndRemovals) {
  TGLDummyCube world;
  NameIndex index(world);
  std::vector<TGLBaseSceneObject*> cubes;
  for (int i = 0; i < 5; ++i) {
    auto& o = world.AddNewChild<TGLCube>();
    index.Add(o.Name);  // attached with an empty name
    NommeObjet(index, o, "Cube");
    cubes.push_back(&o);
  }
  // Five cubes named from Cube give Cube, Cube1, Cube2, Cube3, Cube4.
  EXPECT_EQ(cubes[4]->Name, "Cube4");
  // Cube2 renamed away: the hole is found again, as a search of the tree would.
  NommeObjet(index, *cubes[2], "Sphere");
  auto& next = world.AddNewChild<TGLCube>();
  index.AddSubtree(next);
  NommeObjet(index, next, "Cube");
  EXPECT_EQ(next.Name, "Cube2");
  // Deleting Cube1 frees its name as well.
  index.RemoveSubtree(*cubes[1]);
  world.DeleteChild(*cubes[1]);
  auto& after = world.AddNewChild<TGLCube>();
  index.AddSubtree(after);
  // Cube9 is free and kept as it is; renaming it back to Cube then finds the hole left by the
  // deleted Cube1, since Cube2 was taken again above.
  NommeObjet(index, after, "Cube9");
  EXPECT_EQ(after.Name, "Cube9");
  NommeObjet(index, after, "Cube");
  EXPECT_EQ(after.Name, "Cube1");
}

TEST(NomsUniquesTest, RenamesTheObjectsAddedLast) {
  TGLDummyCube world;
  Add(world, "Cube");
  auto& group = Add(world, "Groupe");
  Add(group, "Sphere");
  // Pasted or imported objects come last, with clashing names.
  auto& pasted = Add(world, "Cube");
  Add(pasted, "Sphere");
  Add(world, "groupe");
  NomsUniques(world);
  EXPECT_EQ(Names(world),
            (std::vector<std::string>{"Cube", "Groupe", "Sphere", "Cube1", "Sphere1", "groupe1"}));
}

TEST(NomsUniquesTest, RepairsInvalidAndReservedNames) {
  TGLDummyCube world;
  Add(world, "");
  Add(world, "Target");
  Add(world, "a b");
  NomsUniques(world);
  EXPECT_EQ(Names(world), (std::vector<std::string>{"SansNom1", "Target1", "SansNom"}));
}

TEST(NomsUniquesTest, MatchesTheTreeSearchOnRandomWorlds) {
  // Clashing names, digits and nesting drawn at random: the indexed naming must give exactly
  // what the tree search gives, in the same visit order.
  std::mt19937 random(7);
  const char* bases[] = {"Cube",   "cube", "Cube1", "Cube2", "Cube10",
                         "Sphere", "",     "X_1",   "World", "9z"};
  for (int round = 0; round < 40; ++round) {
    TGLDummyCube a, b;
    std::vector<TGLBaseSceneObject*> nodesA{&a}, nodesB{&b};
    for (int i = 0; i < 60; ++i) {
      // Each new node hangs from a random earlier node at the same index in both trees, so a and b
      // stay identical in shape and names.
      std::size_t parent = random() % nodesA.size();
      std::string name = bases[random() % std::size(bases)];
      nodesA.push_back(&Add(*nodesA[parent], name));
      nodesB.push_back(&Add(*nodesB[parent], name));
    }
    NomsUniques(a);
    ReferenceNomsUniques(b, b);
    ASSERT_EQ(Names(a), Names(b)) << "round " << round;
    // Then many objects named in a row into the same world, one shared index.
    NameIndex index(a);
    for (int i = 0; i < 30; ++i) {
      std::string base = bases[random() % std::size(bases)];
      auto& na = a.AddNewChild<TGLCube>();
      auto& nb = b.AddNewChild<TGLCube>();
      // The new cube enters the index while still empty-named, before NommeObjet chooses its name.
      index.AddSubtree(na);
      NommeObjet(index, na, base);
      ReferenceNommeObjet(b, nb, base);
      ASSERT_EQ(na.Name, nb.Name) << "round " << round << " base " << base;
      if (i % 7 == 3) {  // and a rename of an older object now and then
        std::size_t pick = random() % a.Count();
        std::string rebase = bases[random() % std::size(bases)];
        // A rename of an older object through the index must match too; the whole tree is
        // compared, so no other name may have changed.
        NommeObjet(index, a.Child(static_cast<int>(pick)), rebase);
        ReferenceNommeObjet(b, b.Child(static_cast<int>(pick)), rebase);
        ASSERT_EQ(Names(a), Names(b));
      }
    }
  }
}

TEST(ReservedNamesTest, MainWindowComponentsAreReserved) {
  // Reserved names match in any case (world, LABEL1) but only as whole names, so Label and Worlds
  // are free; every entry of ReservedNames() must also be a valid identifier.
  for (const char* name :
       {"World", "Target", "XYZGrid1", "GLScene1", "GLCamera_Perspective", "GLCamera_VueDessus",
        "GLLightSource1", "GLMaterialLibrary1", "ComboBox1", "Label1", "Image1",
        "ToolButton_Nouveau", "mo_Cube", "mnEnregistrerSous", "PopupMenu_Scene", "world", "LABEL1"})
    EXPECT_TRUE(IsReservedName(name)) << name;
  for (const char* name : {"Cube", "Label", "Worlds", ""}) EXPECT_FALSE(IsReservedName(name));
  for (std::string_view name : ReservedNames()) EXPECT_TRUE(IsValidIdentifier(name)) << name;
}

// The index counts names through many additions and removals (the table grows and closes the
// gaps of removed names) exactly as a plain count by lower-case name does.
TEST(NameIndexTest, CountsFollowAddsAndRemovesWithoutRegardToCase) {
  TGLDummyCube root;
  NameIndex index(root);
  std::map<std::string, int> reference;
  std::mt19937 random(7);
  // name_of gives one of 3000 names, Obj0 to Obj2999, with the second letter turned to 'B' when
  // upper is set; the key always has 'b' there, so OBj12 and Obj12 share the key Obj12.
  const auto name_of = [](unsigned n, bool upper) {
    std::string name = "Obj" + std::to_string(n % 3000);
    if (upper) name[1] = 'B';
    return name;
  };
  for (int step = 0; step < 60000; ++step) {
    const unsigned n = random();
    const std::string name = name_of(n, (n >> 20) & 1);
    std::string key = name;
    key[1] = 'b';
    // Bit 20 of the draw picks the case; the first 20000 steps only add, after which the draws
    // whose bits from 21 up are divisible by 3, about one in three, remove instead.
    if (step < 20000 || (n >> 21) % 3 != 0) {
      index.Add(name);
      ++reference[key];
    } else {
      // A name that is not counted may still be removed; the reference then changes nothing, and
      // the index must agree.
      index.Remove(name);
      if (auto it = reference.find(key); it != reference.end() && --it->second == 0)
        reference.erase(it);
    }
    // Every 5000 steps all 3000 names are probed, in alternating case, against the reference
    // count, with 0 for a name the reference lacks.
    if (step % 5000 == 4999) {
      for (unsigned k = 0; k < 3000; ++k) {
        const std::string probe = name_of(k, k % 2);
        std::string probe_key = probe;
        probe_key[1] = 'b';
        const auto it = reference.find(probe_key);
        ASSERT_EQ(index.Count(probe), it == reference.end() ? 0 : it->second) << probe;
      }
    }
  }
}

}  // namespace
}  // namespace zelmor
