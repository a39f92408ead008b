#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;

// Each file of the folder belongs to the part named by its stem (a.h and a.cpp are part "a"); a
// part uses another when one of its files includes the other's header. The first cycle among the
// parts, as "a -> b -> a"; empty when there is none.
std::string IncludeCycle(const fs::path& folder, const std::string& prefix) {
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::map<std::string, std::set<std::string>> uses;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    const std::string part = entry.path().stem().string();
    uses[part];
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1];
      if (header.rfind(prefix, 0) != 0) continue;
      const std::string used = fs::path(header).stem().string();
      if (used != part) uses[part].insert(used);
    }
  }
  // Depth first; a part met again while on the path closes a cycle.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::string found;
  std::function<void(const std::string&)> visit = [&](const std::string& part) {
    state[part] = 1;
    path.push_back(part);
    for (const std::string& next : uses[part]) {
      if (!found.empty()) break;
      if (state[next] == 1) {
        auto from = std::find(path.begin(), path.end(), next);
        for (auto it = from; it != path.end(); ++it) found += *it + " -> ";
        found += next;
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[part] = 2;
  };
  for (const auto& [part, used] : uses)
    if (found.empty() && state[part] == 0) visit(part);
  return found;
}

// The window classes use the controller and the frame loop, never the reverse: those reach the
// widgets through host interfaces.
TEST(ShellIncludes, NoTwoPartsOfTheShellIncludeEachOther) {
  const fs::path shell = fs::path(ZELMOR_SOURCE_DIR) / "shell";
  EXPECT_EQ(IncludeCycle(shell, "shell/"), "");
}

// The check itself, on a small folder: a cycle through three parts is found, a header and its
// source file are one part, and includes of other folders do not count.
TEST(ShellIncludes, TheCheckFindsACycle) {
  test::TempDir dir;
  const auto write = [&](const std::string& file, const std::string& text) {
    test::WriteFile(dir.path() / file, text);
  };
  write("window.h", "#include \"shell/host.h\"\n");
  write("window.cpp", "#include \"shell/window.h\"\n#include \"shell/controller.h\"\n");
  write("controller.h", "#include \"shell/host.h\"\n#include \"forms/window.h\"\n");
  write("controller.cpp", "#include \"shell/controller.h\"\n");
  write("host.h", "#include <QWidget>\n");
  EXPECT_EQ(IncludeCycle(dir.path(), "shell/"), "");

  write("loop.cpp", "  #  include \"shell/window.h\"\n");
  write("controller.cpp", "#include \"shell/controller.h\"\n#include \"shell/loop.h\"\n");
  EXPECT_EQ(IncludeCycle(dir.path(), "shell/"), "controller -> loop -> window -> controller");
}

}  // namespace
}  // namespace zelmor
