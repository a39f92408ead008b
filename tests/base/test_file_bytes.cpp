#include "base/file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "base/file_error.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

// Small files are read, large ones mapped: both give the file's bytes, also once moved.
TEST(FileBytes, GivesEveryByteOfSmallAndLargeFiles) {
  test::TempDir dir;
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{256 * 1024 - 1},
                           std::size_t{256 * 1024}, std::size_t{(1 << 20) + 3}}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + (i * 7) % 26);
    const auto file = dir.path() / ("f" + std::to_string(size));
    std::ofstream(file, std::ios::binary) << content;
    FileBytes bytes(file);
    EXPECT_EQ(bytes.View(), content) << size;
    EXPECT_EQ(bytes.Empty(), size == 0);
    const FileBytes moved(std::move(bytes));
    EXPECT_EQ(moved.View(), content) << size << ", moved";
    EXPECT_TRUE(bytes.View().empty());
  }
}

TEST(FileBytes, AFolderOrAMissingFileIsAFileErrorNamingIt) {
  test::TempDir dir;
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {dir.path(), "is a folder"},
      {dir.path() / "absent.bjt", "cannot be opened"},
  };
  for (const auto& [file, fault] : cases) {
    try {
      FileBytes bytes(file);
      ADD_FAILURE() << file << " was read";
    } catch (const FileError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(fault), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace zelmor
