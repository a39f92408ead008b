/*
 * Tests for the scene object tree. Children are added by template type or by class object and kept
 * in insertion order, and their indices close up when one is deleted. A child moved to another
 * parent keeps its local position, and a name is found anywhere below a node, ignoring case. The
 * file also checks run-time class tests, the class registry that ignores case, and that shapes
 * with equal parameters share one triangulation while a group has none.
 */
#include <gtest/gtest.h>

#include "scene/class_registry.h"
#include "scene/primitives.h"

namespace zelmor {
namespace {

TEST(SceneTree, ChildrenInOrderOwnedByTheirParent) {
  TGLDummyCube world;
  auto& a = world.AddNewChild<TGLCube>();
  // Creating a child from a class object still builds the concrete class, as the ClassName check
  // below shows.
  auto& b = world.AddNewChild(TGLSphere::StaticClass());
  a.Name = "A";
  b.Name = "B";
  ASSERT_EQ(world.Count(), 2);
  EXPECT_EQ(&world.Child(0), &a);
  EXPECT_EQ(b.Index(), 1);
  EXPECT_EQ(b.Parent(), &world);
  EXPECT_EQ(b.ClassName(), "TGLSphere");
  // Deleting the first child shifts the later indices down by one, so B goes from 1 to 0.
  world.DeleteChild(a);
  EXPECT_EQ(world.Count(), 1);
  EXPECT_EQ(b.Index(), 0);
  world.DeleteChildren();
  EXPECT_EQ(world.Count(), 0);
}

TEST(SceneTree, MoveKeepsTheLocalTransformAndRefusesCycles) {
  TGLDummyCube world;
  auto& group = world.AddNewChild<TGLDummyCube>();
  group.Position.SetPoint(5, 0, 0);
  auto& cube = world.AddNewChild<TGLCube>();
  cube.Position.SetPoint(1, 2, 3);
  cube.MoveTo(group);
  EXPECT_EQ(cube.Parent(), &group);
  EXPECT_EQ(group.Count(), 1);
  EXPECT_EQ(world.Count(), 1);
  EXPECT_EQ(cube.Position.AsAffine(), glm::vec3(1, 2, 3));
  // Only the local position is kept, so the absolute one is the group's (5, 0, 0) plus (1, 2, 3).
  EXPECT_EQ(cube.AbsolutePosition(), glm::vec3(6, 2, 3));
  group.MoveTo(cube);  // into its own child: refused
  EXPECT_EQ(group.Parent(), &world);
}

TEST(SceneTree, FindChildSearchesTheWholeSubtreeWithoutCase) {
  TGLDummyCube world;
  auto& group = world.AddNewChild<TGLDummyCube>();
  group.Name = "Groupe";
  auto& deep = group.AddNewChild<TGLDummyCube>().AddNewChild<TGLCube>();
  deep.Name = "Cube7";
  EXPECT_EQ(world.FindChild("cube7"), &deep);
  EXPECT_EQ(world.FindChild("GROUPE"), &group);
  // A name must match whole: "Cube" does not find "Cube7".
  EXPECT_EQ(world.FindChild("Cube"), nullptr);
  EXPECT_EQ(deep.FindChild("Cube7"), nullptr);  // the object itself is not searched
}

TEST(SceneTree, RunTimeClassTests) {
  TGLCone cone;
  TGLDummyCube group;
  EXPECT_TRUE(Is<TGLSceneObject>(cone));
  EXPECT_TRUE(Is<TGLCustomSceneObject>(cone));
  EXPECT_FALSE(Is<TGLCustomSceneObject>(group));
  EXPECT_EQ(As<TGLCube>(static_cast<TGLBaseSceneObject*>(&cone)), nullptr);
  auto registry = ClassRegistry::SceneClasses();
  // Registry lookup ignores case, like FindChild.
  ASSERT_NE(registry.Find("tglcone"), nullptr);
  EXPECT_EQ(registry.Find("TGLCone"), &TGLCone::StaticClass());
  EXPECT_EQ(registry.Find("TNoSuchClass"), nullptr);
}

TEST(SceneTree, EqualShapesShareOneTriangulation) {
  TGLCube a, b, c;
  c.Params.width = 2;
  auto ta = a.Triangulation();
  ASSERT_NE(ta, nullptr);
  EXPECT_EQ(ta, b.Triangulation());
  // Changing one parameter, a width of 2, gives a separate triangulation.
  EXPECT_NE(ta, c.Triangulation());
  TGLDummyCube group;
  EXPECT_EQ(group.Triangulation(), nullptr);
}

}  // namespace
}  // namespace zelmor
