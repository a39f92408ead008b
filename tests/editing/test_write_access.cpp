#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

// Only the edits write what the session holds: the header that gives write access is included
// by src/editing alone. Everything else reads the session and changes it through commands.
TEST(WriteAccess, OnlyEditingIncludesTheSessionWrites) {
  const std::filesystem::path src(ZELMOR_SOURCE_DIR);
  const std::regex include(R"re(^\s*#\s*include\s*["<]editing/session_writes\.h[">])re");
  std::set<std::string> faults;
  std::size_t editors = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src.parent_path())) {
    const std::filesystem::path& path = entry.path();
    const std::string relative = path.lexically_relative(src.parent_path()).generic_string();
    if (!entry.is_regular_file() || relative.starts_with("build") || relative.starts_with(".") ||
        (path.extension() != ".cpp" && path.extension() != ".h"))
      continue;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, include)) continue;
      if (relative.starts_with("src/editing/"))
        ++editors;
      else if (relative.starts_with("src/") || relative.starts_with("tools/"))
        faults.insert(relative);
    }
  }
  EXPECT_GT(editors, 5u) << "the edits write through the session writes";
  EXPECT_TRUE(faults.empty()) << [&] {
    std::string all;
    for (const auto& f : faults) all += f + " writes the session outside the edits\n";
    return all;
  }();
}

}  // namespace
