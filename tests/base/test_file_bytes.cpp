/*
 * Checks that FileBytes hands out a file's whole content as one view, for regular files of several
 * sizes including empty ones and for a named pipe whose size is unknown beforehand. A folder or an
 * absent path must instead throw a FileError whose message names both the path and the reason.
 */
#include "base/file_bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "base/file_error.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

TEST(FileBytes, GivesEveryByteOfSmallAndLargeFiles) {
  test::TempDir dir;
  // Sizes on either side of 256 KiB and just past 1 MiB; zero also checks Empty().
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{256 * 1024 - 1},
                           std::size_t{256 * 1024}, std::size_t{(1 << 20) + 3}}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + (i * 7) % 26);
    const auto file = dir.path() / ("f" + std::to_string(size));
    std::ofstream(file, std::ios::binary) << content;
    const FileBytes bytes(file);
    EXPECT_EQ(bytes.View(), content) << size;
    EXPECT_EQ(bytes.Empty(), size == 0);
  }
}

// A pipe has no size: it is read on to its end, the storage growing as it comes.
TEST(FileBytes, APipeIsReadToItsEnd) {
  test::TempDir dir;
  const auto pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string content(200 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << content; });
  // Opening the pipe waits for the writer thread to open its end, so the writer is joined only
  // after the read; joining first would leave both waiting.
  const FileBytes bytes(pipe);
  writer.join();
  EXPECT_EQ(bytes.View(), content);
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
      // what() must carry both the path and the reason.
      const std::string message = error.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(fault), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace zelmor
