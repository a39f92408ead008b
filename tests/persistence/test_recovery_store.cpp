// Recovery copies on real files: a session killed with SIGKILL, sessions still running, clean
// closes, copies taken over or declined, and failing writes.

#include "persistence/recovery_store.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "animation/animations_json.h"
#include "animation/obj_animations.h"
#include "animation/world_file_animations.h"
#include "base/safe_file.h"
#include "persistence/open_world.h"
#include "persistence/world_json.h"
#include "scene/primitives.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"
#include "world/my_free_form.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

std::string Joined(const RecoverySnapshot& snapshot) {
  std::string bytes;
  for (const auto& chunk : snapshot.chunks) bytes += chunk;
  return bytes;
}

// A world as the editor holds it: primitives, a group, a model loaded from a file, and an
// animation of two frames.
struct EditedWorld {
  explicit EditedWorld(const fs::path& models) {
    fs::create_directories(models);
    WriteFile(models / "arbre.obj", "v 0 0 0\nv 2 0 0\nv 0 3 1\nf 1 2 3\n");
    auto& cube = scene.World().AddNewChild<TGLCube>();
    cube.Name = "Boite";
    cube.Material.FrontProperties.Diffuse = {1, 0, 0, 0.5f};
    auto& group = scene.World().AddNewChild<TGLDummyCube>();
    group.Name = "Groupe";
    group.SetTurnAngle(30);
    group.AddNewChild<TGLSphere>().Name = "Boule";
    auto& model = group.AddNewChild<TMyFreeForm>();
    model.Name = "Arbre";
    model.MaterialLibrary = &scene.GLMaterialLibrary1;
    EXPECT_TRUE(model.Load(models / "arbre.obj", dialogs, texts));
    animations.AddAnimation("Vol");
    for (float x : {1.0f, 4.0f}) {
      cube.Position.SetPoint(x, 2, 3);
      TObjFrame& frame = animations.Animations[0].Frames.emplace_back();
      frame.Duree = 400;
      for (const auto& child : scene.World().Children()) frame.AddObject(*child);
    }
  }

  RecoverySnapshot Snapshot(RecoveryStore* store = nullptr) {
    WorldFileAnimations file(animations, classes);
    return store ? store->Snapshot(scene.World(), &file, context)
                 : TakeRecoverySnapshot(scene.World(), &file, context);
  }

  MainScene scene;
  const ClassRegistry classes = EditorClasses();
  test::ScriptedDialogs dialogs;
  MapTexts texts;
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr, "0.9 - test"};
  TObjAnimations animations{scene.World()};
};

// The world and animations a file opens as, the way --dump prints them.
std::string OpenedAs(const fs::path& file) {
  MainScene scene;
  const ClassRegistry classes = EditorClasses();
  test::ScriptedDialogs dialogs;
  MapTexts texts;
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
  TObjAnimations model(scene.World());
  WorldFileAnimations animations(model, classes);
  OuvreMonde(scene.World(), file, context, &animations);
  EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{});
  return WorldToJson(scene.World(), [&](JsonWriter& out) { out.Raw(AnimationsJson(model)); });
}

struct RecoveryStoreTest : ::testing::Test {
  TempDir dir;
  fs::path root = dir / "recovery";
};

TEST_F(RecoveryStoreTest, AKilledEditorLeavesACopyThatOpensAsTheEditedWorld) {
  EditedWorld world(dir / "models");
  {
    WorldFileAnimations file(world.animations, world.classes);
    fs::create_directory(dir / "saved");
    EnregistreFichier(world.scene.World(), &file, dir / "saved" / "monde.anm", world.context);
  }
  const std::string expected = OpenedAs(dir / "saved" / "monde.anm");

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The editor: one autosave, then it hangs until it is killed.
    ::close(ready[0]);
    char status = 'E';
    try {
      RecoveryStore store(root);
      store.Save(world.Snapshot());
      store.Flush();
      if (!store.TakeError()) status = 'K';
      if (::write(ready[1], &status, 1) != 1) std::_Exit(3);
      for (;;) ::pause();
    } catch (...) {
      std::_Exit(2);
    }
  }
  ::close(ready[1]);
  pollfd wait{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 60000), 1) << "the child wrote no recovery copy";
  char status = 0;
  ASSERT_EQ(::read(ready[0], &status, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFSIGNALED(wstatus));
  ASSERT_EQ(status, 'K');
  // The copy carries its model: the world opens even once the model's own folder is gone.
  fs::remove_all(dir / "models");

  const auto killedAt = std::chrono::system_clock::now();
  RecoveryStore next(root);
  std::optional<RecoveryCopy> copy = next.FindUnclean();
  ASSERT_TRUE(copy);
  EXPECT_EQ(ReadFile(copy->session / "session.lock"), std::to_string(child) + "\n");
  EXPECT_LE(copy->written, killedAt);
  EXPECT_GT(copy->written, killedAt - std::chrono::minutes(5));
  EXPECT_EQ(copy->file.extension(), ".anm");
  EXPECT_EQ(OpenedAs(copy->file), expected);
  EXPECT_FALSE(next.FindUnclean()) << "one copy is offered once";

  next.Drop(*copy);
  EXPECT_FALSE(fs::exists(copy->session));
  EXPECT_EQ(Listing(root), (std::set<std::string>{next.SessionFolder().filename().string()}));
  next.CloseCleanly();
  EXPECT_TRUE(Listing(root).empty());
}

TEST_F(RecoveryStoreTest, RunningEditorsAreLeftAloneAndACleanCloseLeavesNothing) {
  EditedWorld world(dir / "models");
  RecoveryStore first(root);
  first.Save(world.Snapshot());
  first.Flush();
  ASSERT_FALSE(first.TakeError());
  EXPECT_EQ(Listing(first.SessionFolder()),
            (std::set<std::string>{"session.lock", "monde.anm", "arbre.obj"}));

  RecoveryStore second(root);
  EXPECT_FALSE(second.FindUnclean()) << "the first editor still runs";
  EXPECT_EQ(Listing(root).size(), 2u);
  first.CloseCleanly();
  EXPECT_EQ(Listing(root), (std::set<std::string>{second.SessionFolder().filename().string()}));
  // Nothing is written after a clean close.
  first.Save(world.Snapshot());
  first.Flush();
  EXPECT_FALSE(fs::exists(first.SessionFolder()));
  second.CloseCleanly();
  EXPECT_TRUE(Listing(root).empty());
}

TEST_F(RecoveryStoreTest, ATakenCopyBecomesThisSessionsAndADiscardRemovesIt) {
  EditedWorld world(dir / "models");
  std::string bytes;
  fs::path deadFolder;
  {
    // Ended without a clean close (an exception through the editor's main, say).
    RecoveryStore dead(root);
    RecoverySnapshot snapshot = world.Snapshot();
    bytes = Joined(snapshot);
    dead.Save(std::move(snapshot));
    deadFolder = dead.SessionFolder();
  }
  RecoveryStore store(root);
  std::optional<RecoveryCopy> copy = store.FindUnclean();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->session, deadFolder);
  EXPECT_EQ(ReadFile(copy->file), bytes);

  // Another editor starting meanwhile does not offer the copy this one is asking about.
  {
    RecoveryStore other(root);
    EXPECT_FALSE(other.FindUnclean());
    other.CloseCleanly();
  }

  const fs::path opened = store.Adopt(*copy);
  EXPECT_EQ(opened, store.CopyFile());
  EXPECT_EQ(ReadFile(opened), bytes);
  EXPECT_FALSE(fs::exists(deadFolder));
  EXPECT_EQ(Listing(store.SessionFolder()),
            (std::set<std::string>{"session.lock", "monde.anm", "arbre.obj"}));

  // Saved by the user: the copy goes, the model it may still load from stays.
  store.Discard();
  store.Flush();
  EXPECT_EQ(Listing(store.SessionFolder()), (std::set<std::string>{"session.lock", "arbre.obj"}));
  store.CloseCleanly();
  EXPECT_TRUE(Listing(root).empty());
}

// The copy is of the kind a save would write, so a recovered world without animations opens as a
// world of objects (no animation window) and one with animations keeps them.
TEST_F(RecoveryStoreTest, TheCopyIsAnAnmFileOnlyWhileTheWorldHasAnimations) {
  EditedWorld world(dir / "models");
  auto listed = [](const char* copy) {
    return std::set<std::string>{"session.lock", "arbre.obj", copy};
  };
  std::string bytes;
  fs::path folder;
  {
    RecoveryStore dead(root);
    dead.Save(world.Snapshot(&dead));
    dead.Flush();
    EXPECT_EQ(Listing(dead.SessionFolder()), listed("monde.anm"));
    world.animations.Clear();
    dead.Save(world.Snapshot(&dead));
    dead.Flush();
    EXPECT_EQ(Listing(dead.SessionFolder()), listed("monde.bjt"));
    bytes = ReadFile(dead.CopyFile());
    folder = dead.SessionFolder();
  }  // left as a killed editor leaves it
  RecoveryStore store(root);
  const auto copy = store.FindUnclean();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->file, folder / "monde.bjt");
  EXPECT_EQ(ReadFile(store.Adopt(*copy)), bytes);
  EXPECT_EQ(store.CopyFile().filename(), "monde.bjt");
  store.CloseCleanly();
}

TEST_F(RecoveryStoreTest, AnUndecidedCopyIsOfferedAgainAndDeadSessionsWithoutCopyGo) {
  EditedWorld world(dir / "models");
  { RecoveryStore empty(root); }
  {
    RecoveryStore dead(root);
    dead.Save(world.Snapshot());
  }
  {
    RecoveryStore asking(root);
    ASSERT_TRUE(asking.FindUnclean());
    // Killed while the question was on the screen: no answer.
  }
  RecoveryStore store(root);
  ASSERT_TRUE(store.FindUnclean());
  // The sessions that had written nothing are gone: the dead one with its copy and this one stay.
  EXPECT_EQ(Listing(root).size(), 2u);
}

TEST_F(RecoveryStoreTest, WritesInOrderWhateverTheTiming) {
  EditedWorld world(dir / "models");
  RecoveryStore store(root);
  const RecoverySnapshot first = world.Snapshot();
  world.scene.World().Child(0).Name = "Autre";
  const RecoverySnapshot second = world.Snapshot();
  ASSERT_NE(Joined(first), Joined(second));
  for (int round = 0; round < 20; ++round) {
    store.Save(first);
    store.Discard();
    store.Flush();
    EXPECT_FALSE(fs::exists(store.CopyFile()));
    store.Save(first);
    store.Discard();
    store.Save(second);
    store.Flush();
    EXPECT_EQ(ReadFile(store.CopyFile()), Joined(second));
    // Snapshots made in the buffers of the copies written before hold the same bytes.
    store.Save(world.Snapshot(&store));
    store.Flush();
    EXPECT_EQ(ReadFile(store.CopyFile()), Joined(second));
  }
  store.CloseCleanly();
}

bool FailRename(SaveStep step) {
  return step == SaveStep::Rename;
}

TEST_F(RecoveryStoreTest, AFailedWriteKeepsThePreviousCopyAndIsToldOnce) {
  EditedWorld world(dir / "models");
  RecoveryStore store(root);
  const RecoverySnapshot first = world.Snapshot();
  store.Save(first);
  store.Flush();
  world.scene.World().Child(0).Name = "Autre";
  SetSaveFaultHook(FailRename);
  store.Save(world.Snapshot());
  store.Flush();
  SetSaveFaultHook(nullptr);
  const std::optional<std::string> error = store.TakeError();
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("monde.anm"), std::string::npos) << *error;
  EXPECT_FALSE(store.TakeError());
  EXPECT_EQ(ReadFile(store.CopyFile()), Joined(first));
  EXPECT_EQ(Listing(store.SessionFolder()),
            (std::set<std::string>{"session.lock", "monde.anm", "arbre.obj"}));
  store.CloseCleanly();
}

TEST(RecoveryFolder, StateFolderOfTheUser) {
  const char* oldState = std::getenv("XDG_STATE_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::string savedState = oldState ? oldState : "", savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", "/home/ana", 1);
  ::setenv("XDG_STATE_HOME", "/var/state/ana", 1);
  EXPECT_EQ(DefaultRecoveryFolder(), fs::path("/var/state/ana/zelmor/recovery"));
  // A relative value is ignored, as the base directory rules say.
  ::setenv("XDG_STATE_HOME", "state", 1);
  EXPECT_EQ(DefaultRecoveryFolder(), fs::path("/home/ana/.local/state/zelmor/recovery"));
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(DefaultRecoveryFolder(), fs::path("/home/ana/.local/state/zelmor/recovery"));
  if (oldState) ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
  if (oldHome)
    ::setenv("HOME", savedHome.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace zelmor
