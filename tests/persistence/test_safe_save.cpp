// Every writer goes through the one safe save: a save that fails at any step (creating,
// writing, flushing or closing the temporary, renaming it, flushing the folder) leaves the old
// file or the new one, complete, and no temporary beside it.

#include "base/safe_file.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "animation/obj_animations.h"
#include "animation/world_file_animations.h"
#include "base/file_error.h"
#include "persistence/mesh_export.h"
#include "persistence/pov_export.h"
#include "persistence/world_files.h"
#include "scene/mesh_files.h"
#include "scene/primitives.h"
#include "settings/options.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// Fails the step numbered `failAt` (counting every step of every safe save from 0).
struct FaultPlan {
  static inline int seen = 0;
  static inline int failAt = -1;
  static inline std::optional<SaveStep> failed;
  static bool Hook(SaveStep step) {
    if (seen++ != failAt) return false;
    failed = step;
    return true;
  }
};

// Makes the hook active for one save and always clears it again.
struct FaultScope {
  explicit FaultScope(int failAt) {
    FaultPlan::seen = 0;
    FaultPlan::failAt = failAt;
    FaultPlan::failed.reset();
    SetSaveFaultHook(FaultPlan::Hook);
  }
  ~FaultScope() { SetSaveFaultHook(nullptr); }
};

// The world saved as version 1 or 2: enough objects for several chunks of the save, and an
// animation.
void SaveWorld(const fs::path& folder, int version) {
  MainScene scene;
  for (int i = 0; i < 9000; ++i) {
    auto& cube = scene.World().AddNewChild<TGLCube>();
    cube.Name = "Cube" + std::to_string(i) + "v" + std::to_string(version);
    cube.Position.SetPoint(static_cast<float>(i), 1, 2);
  }
  TObjAnimations model(scene.World());
  model.AddAnimation("Vol");
  TObjFrame& frame = model.Animations[0].Frames.emplace_back();
  frame.AddObject(scene.World().Child(version));
  const ClassRegistry classes = EditorClasses();
  test::ScriptedDialogs dialogs;
  MapTexts texts;
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr, "0.9"};
  WorldFileAnimations animations(model, classes);
  EnregistreFichier(scene.World(), &animations, folder / "monde.anm", context);
}

void SaveOptions(const fs::path& folder, int version) {
  TOptions options;
  options.FilePath = folder / "ConfigZelmor.xml";
  options.SetOptLangage(version == 1 ? "Français.xml" : "English.xml");
  options.WriteOptions();
}

void ExportMeshes(const fs::path& folder, int version) {
  TGLDummyCube world;
  world.AddNewChild<TGLCube>().Position.SetPoint(static_cast<float>(version), 0, 0);
  if (version == 2) world.AddNewChild<TGLSphere>();
  ExporteMaillage(world, folder / "monde.glsm");
}

void ExportPov(const fs::path& folder, int version) {
  TGLDummyCube world;
  world.AddNewChild<TGLCube>().Name = "Cube" + std::to_string(version);
  TGLCamera camera;
  TGLLightSource& light = camera.AddNewChild<TGLLightSource>();
  ExportePOV(world, camera, light, folder / "scene.pov", 0x00FF0000);
}

void SaveLibrary(const fs::path& folder, int version) {
  TGLMaterialLibrary library;
  library.Materials.emplace_back().Name = "Matiere" + std::to_string(version);
  SaveMaterialLibraryFile(library, folder / "matieres.gll");
}

struct Writer {
  const char* name;
  std::set<std::string> files;
  std::function<void(const fs::path&, int)> write;
};

std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] = ReadFile(entry.path());
  return contents;
}

TEST(SafeSave, AFailureAtAnyStepLeavesTheOldFileOrTheNewOneComplete) {
  const Writer writers[] = {
      {"world", {"monde.anm"}, SaveWorld},
      {"options", {"ConfigZelmor.xml"}, SaveOptions},
      {"mesh export", {"monde.glsm", "monde.gll"}, ExportMeshes},
      {"scene export", {"scene.pov"}, ExportPov},
      {"material library", {"matieres.gll"}, SaveLibrary},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    for (const char* folder : {"old", "new", "target"}) fs::create_directory(dir / folder);
    writer.write(dir / "old", 1);
    writer.write(dir / "new", 2);
    const auto oldFiles = Contents(dir / "old"), newFiles = Contents(dir / "new");
    ASSERT_NE(oldFiles, newFiles);

    std::map<SaveStep, int> failures;
    for (int failAt = 0;; ++failAt) {
      ASSERT_LT(failAt, 100) << "the save never ends";
      writer.write(dir / "target", 1);
      bool threw = false;
      {
        FaultScope faults(failAt);
        try {
          writer.write(dir / "target", 2);
        } catch (const FileError& e) {
          threw = true;
          EXPECT_NE(std::string(e.what()).find(dir.path().string()), std::string::npos) << e.what();
        }
      }
      const auto now = Contents(dir / "target");
      if (!FaultPlan::failed) {
        // Past the last step: the save went through.
        EXPECT_FALSE(threw);
        EXPECT_EQ(now, newFiles);
        break;
      }
      ++failures[*FaultPlan::failed];
      EXPECT_TRUE(threw) << "step " << static_cast<int>(*FaultPlan::failed);
      std::set<std::string> names;
      for (const auto& [name, bytes] : now) {
        names.insert(name);
        EXPECT_TRUE(bytes == oldFiles.at(name) || bytes == newFiles.at(name))
            << name << " is neither the old file nor the new one after a failure at step "
            << failAt;
      }
      EXPECT_EQ(names, writer.files) << "a temporary was left behind";
    }
    for (SaveStep step : {SaveStep::Create, SaveStep::Write, SaveStep::Sync, SaveStep::Close,
                          SaveStep::Rename, SaveStep::SyncFolder})
      EXPECT_GE(failures[step], 1) << "step " << static_cast<int>(step) << " never failed";
    if (std::string(writer.name) == "world") {
      EXPECT_GE(failures[SaveStep::Write], 2) << "the world is written in several chunks";
    }
  }
}

TEST(SafeSave, AReplacedFileKeepsItsPermissions) {
  TempDir dir;
  const fs::path file = dir / "prive.bjt";
  WriteFileSafely(file, "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  WriteFileSafely(file, "new");
  EXPECT_EQ(ReadFile(file), "new");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A save killed part way (a real process, killed while its temporary is open) leaves the
// temporary; the next save into that folder removes it, and only it: temporaries of processes
// that still run, this process's own, and names that merely look like ours all stay.
TEST(SafeSave, TheNextSaveRemovesTheTemporariesOfKilledSaves) {
  TempDir dir;
  test::WriteFile(dir / "monde.bjt", "old world");
  // A temporary of this process, still being written.
  PendingFile mine(dir / "autre.bjt");
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    try {
      auto* pending = new PendingFile(dir / "monde.bjt");  // never destroyed: the kill comes first
      pending->Append("half a wor");
      const std::string path = pending->path().string() + "\n";
      if (::write(report[1], path.data(), path.size()) < 0) std::_Exit(2);
    } catch (...) {
      std::_Exit(3);
    }
    for (;;) ::pause();
  }
  ::close(report[1]);
  std::string reported;
  char buffer[4096];
  for (ssize_t n; reported.find('\n') == std::string::npos &&
                  (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
    reported.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_FALSE(reported.empty());
  const fs::path abandoned = reported.substr(0, reported.size() - 1);
  ASSERT_TRUE(fs::exists(abandoned));
  EXPECT_EQ(ReadFile(abandoned), "half a wor");
  EXPECT_EQ(TemporaryOwner(abandoned.filename().string()), child);

  // Names of the dead process that are not our pattern, and a folder of our pattern.
  const std::string dead = std::to_string(child);
  const std::vector<std::string> lookAlikes = {
      ".monde.zelmor-tmp-" + dead + "-12.bjt.swp",
      "monde.zelmor-tmp-" + dead + "-12.bjt",
      ".monde.zelmor-tmp-" + dead + "-x.bjt",
      ".monde.zelmor-tmp-" + dead + ".bjt",
      ".monde.tmp" + dead + "_1.bjt",
  };
  for (const auto& name : lookAlikes) test::WriteFile(dir / name, "not ours");
  fs::create_directory(dir / (".vide.zelmor-tmp-" + dead + "-7"));
  // The temporary of a process that runs (the first process of the system never ends).
  test::WriteFile(dir / ".autre.zelmor-tmp-1-5.bjt", "live");
  const std::set<std::string> kept = Names(dir.path());

  WriteFileSafely(dir / "monde.bjt", "new world");
  EXPECT_EQ(ReadFile(dir / "monde.bjt"), "new world");
  std::set<std::string> expected = kept;
  expected.erase(abandoned.filename().string());
  EXPECT_EQ(Names(dir.path()), expected);
  EXPECT_TRUE(fs::exists(mine.path()));
}

}  // namespace
}  // namespace zelmor
