// The tests' temporary folders leave nothing behind, also when a test program dies.
#include "support/temp_dir.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace zelmor::test {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, AFolderIsRemovedWithItsContents) {
  fs::path kept;
  {
    TempDir dir;
    kept = dir.path();
    fs::create_directories(dir / "a" / "b");
    WriteFile(dir / "a" / "b" / "c.txt", "c");
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDir, TheFolderOfATestProgramThatDiedGoesWithTheNextFolderMade) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A test program that dies (no destructors run: an abort, a kill) after making its folder.
    auto* dir = new TempDir;
    WriteFile(*dir / "options.xml", "x");
    const std::string path = dir->path().string();
    if (::write(report[1], path.data(), path.size()) < 0) std::_Exit(2);
    ::kill(::getpid(), SIGKILL);
  }
  ::close(report[1]);
  std::string path(4096, '\0');
  const ssize_t read = ::read(report[0], path.data(), path.size());
  ::close(report[0]);
  ASSERT_GT(read, 0);
  path.resize(static_cast<std::size_t>(read));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::exists(path));

  TempDir next;
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(next.path()));
}

}  // namespace
}  // namespace zelmor::test
