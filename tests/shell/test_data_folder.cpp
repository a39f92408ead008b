#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/data_folder.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Which folder an executable reads its files from, for the trees a build, an installation and
// a moved installation leave on disk.
TEST(DataFolder, FollowsTheExecutableInABuildTreeAnInstallationAndAMovedOne) {
  TempDir dir;
  const fs::path root = dir.path();
  // A build tree: data copied next to the executable.
  fs::create_directories(root / "build/bin/Langues");
  // An installation: bin/ and share/zelmor/ under one prefix.
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "usr/share/zelmor/Langues");
  // The same installation unpacked elsewhere (a relocated prefix).
  fs::create_directories(root / "opt/zelmor-0.9/bin");
  fs::create_directories(root / "opt/zelmor-0.9/share/zelmor/Langues");
  // Both: the executable's own folder wins (a build tree inside a prefix).
  fs::create_directories(root / "both/bin/Langues");
  fs::create_directories(root / "both/share/zelmor/Langues");
  // A file named Langues is no data folder; an empty share/zelmor neither.
  fs::create_directories(root / "broken/bin");
  WriteFile(root / "broken/bin/Langues", "");
  fs::create_directories(root / "broken/share/zelmor");
  // Another program's share folder beside it does not count.
  fs::create_directories(root / "other/bin");
  fs::create_directories(root / "other/share/another/Langues");

  struct Case {
    std::string executable;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"build/bin/zelmor", "build/bin"},
      {"usr/bin/zelmor", "usr/share/zelmor"},
      {"usr/bin/gidane", "usr/share/zelmor"},
      {"opt/zelmor-0.9/bin/zelmor", "opt/zelmor-0.9/share/zelmor"},
      {"both/bin/zelmor", "both/bin"},
      {"broken/bin/zelmor", "broken/bin"},
      {"other/bin/zelmor", "other/bin"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DataFolderOf(root / c.executable), root / c.folder) << c.executable;
}

}  // namespace
}  // namespace zelmor
