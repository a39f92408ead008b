#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

// The core's folders from the bottom up; a folder may include its own and lower ones. Animation
// and settings stand side by side.
const std::map<std::string, int> kRank = {{"scene", 0},     {"world", 1},    {"persistence", 2},
                                          {"animation", 3}, {"settings", 3}, {"editing", 4}};

TEST(Layers, CoreFoldersIncludeOnlyLowerLayers) {
  const std::filesystem::path src(ZELMOR_SOURCE_DIR);
  const std::regex include(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
  std::set<std::string> faults;
  for (const auto& [folder, rank] : kRank) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src / folder)) {
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[1];
        auto it = kRank.find(target);
        const bool ok = it != kRank.end() && (it->first == folder || it->second < rank);
        if (!ok) faults.insert(entry.path().filename().string() + " includes " + target);
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << [&] {
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    return all;
  }();
}

}  // namespace
