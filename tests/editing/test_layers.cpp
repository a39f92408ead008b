#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;

using Folders = std::set<std::string>;

const Folders kBelowEditing = {"base", "scene", "world", "persistence", "animation", "settings"};
Folders With(Folders folders, const Folders& more) {
  folders.insert(more.begin(), more.end());
  return folders;
}

// Each folder of the tree (relative to the project) and the project folders its files may
// include besides their own. The core goes from the bottom up, animation and settings side by
// side; the renderer, the recorder and the platform services stand on the core below editing;
// the Qt windows above them all; the tutorial player sees the platform folder and base alone.
const std::map<std::string, Folders>& Rules() {
  static const std::map<std::string, Folders> rules = {
      {"src/base", {}},
      {"src/scene", {"base"}},
      {"src/world", {"base", "scene"}},
      {"src/persistence", {"base", "scene", "world"}},
      {"src/animation", {"base", "scene", "world", "persistence"}},
      {"src/settings", {"base", "scene", "world", "persistence"}},
      {"src/editing", kBelowEditing},
      {"src/render", kBelowEditing},
      {"src/media", kBelowEditing},
      {"src/platform", kBelowEditing},
      {"src/batch", With(kBelowEditing, {"editing", "render", "media"})},
      {"src/views", With(kBelowEditing, {"editing", "render", "media", "platform"})},
      {"src/forms", With(kBelowEditing, {"editing", "media", "platform"})},
      {"src/shell",
       With(kBelowEditing, {"editing", "render", "media", "platform", "views", "forms", "batch"})},
      {"tools/gidane", {"base", "platform"}},
      {"tools/make_examples", With(kBelowEditing, {"editing"})},
      {"tools/grab_screen", {}},
  };
  return rules;
}

bool IsSource(const fs::path& file) {
  const std::string extension = file.extension().string();
  return extension == ".h" || extension == ".cpp";
}

// Every include of a project header, quoted or in angle brackets, that its folder may not use;
// folders of src/ and tools/ without a rule are faults too, so a new one must be placed.
std::vector<std::string> LayerFaults(const fs::path& project) {
  const std::regex include(R"re(^\s*#\s*include\s*[<"]([^>"]+)[>"])re");
  Folders projectFolders;
  for (const auto& entry : fs::directory_iterator(project / "src"))
    if (entry.is_directory()) projectFolders.insert(entry.path().filename().string());
  std::vector<std::string> faults;
  for (const char* top : {"src", "tools"}) {
    for (const auto& entry : fs::directory_iterator(project / top)) {
      if (!entry.is_directory()) continue;
      const std::string folder = std::string(top) + "/" + entry.path().filename().string();
      const auto rule = Rules().find(folder);
      if (rule == Rules().end()) {
        faults.push_back(folder + " has no place among the layers");
        continue;
      }
      const std::string own = entry.path().filename().string();
      for (const auto& file : fs::recursive_directory_iterator(entry.path())) {
        if (!file.is_regular_file() || !IsSource(file.path())) continue;
        std::ifstream in(file.path());
        std::string line;
        while (std::getline(in, line)) {
          std::smatch m;
          if (!std::regex_search(line, m, include)) continue;
          const std::string header = m[1];
          const std::string where = fs::relative(file.path(), project).string() + " includes ";
          if (header.find("..") != std::string::npos) {
            faults.push_back(where + header + " (by a relative path)");
            continue;
          }
          const std::size_t slash = header.find('/');
          if (slash == std::string::npos) continue;  // beside the file itself
          const std::string target = header.substr(0, slash);
          if (!projectFolders.contains(target)) continue;  // a library's header
          if ((top == std::string("src") && target == own) || rule->second.contains(target))
            continue;
          faults.push_back(where + header);
        }
      }
    }
  }
  return faults;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  return all;
}

TEST(Layers, EveryFolderIncludesOnlyWhatItStandsOn) {
  const fs::path project = fs::path(ZELMOR_SOURCE_DIR).parent_path();
  const auto faults = LayerFaults(project);
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// The core, the renderer, the recorder and the batch calls run without the window toolkit: no
// file of theirs includes a Qt header (the shell hands the batch calls its picture readers).
TEST(Layers, TheFoldersBelowTheWindowsIncludeNoQt) {
  const fs::path project = fs::path(ZELMOR_SOURCE_DIR).parent_path();
  const std::regex qt(R"re(^\s*#\s*include\s*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/[^>"]*)[>"])re");
  std::vector<std::string> faults;
  for (const char* folder : {"base", "scene", "world", "persistence", "animation", "settings",
                             "editing", "render", "media", "batch"}) {
    for (const auto& file : fs::recursive_directory_iterator(project / "src" / folder)) {
      if (!file.is_regular_file() || !IsSource(file.path())) continue;
      std::ifstream in(file.path());
      std::string line;
      while (std::getline(in, line))
        if (std::regex_search(line, qt))
          faults.push_back(fs::relative(file.path(), project).string() + ": " + line);
    }
  }
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// The check itself, on a small tree with one fault of each kind beside includes that are fine.
TEST(Layers, TheCheckFindsWrongIncludes) {
  test::TempDir dir;
  const auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((dir.path() / file).parent_path());
    test::WriteFile(dir.path() / file, text);
  };
  for (const auto& [folder, uses] : Rules()) fs::create_directories(dir.path() / folder);
  write("src/render/fine.cpp",
        "#include \"render/fine.h\"\n#include <glm/glm.hpp>\n#include \"scene/a.h\"\n"
        "#include <base/text.h>\n");
  write("src/scene/up.cpp", "  #  include \"world/naming.h\"\n");
  write("src/render/edits.cpp", "#include <editing/history.h>\n");
  write("src/media/sideways.h", "#include \"render/renderer.h\"\n");
  write("src/forms/back.cpp", "#include \"../shell/main_window.h\"\n");
  write("tools/gidane/player.cpp",
        "#include \"player.h\"\n#include \"platform/qt_text.h\"\n"
        "#include <shell/main_window.h>\n");
  write("src/base/base.cpp", "#include \"scene/scene_object.h\"\n");
  write("src/batch/calls.cpp",
        "#include \"editing/file_commands.h\"\n#include \"media/recorders.h\"\n"
        "#include \"views/shared_renderer.h\"\n");
  write("src/views/viewer.cpp", "#include \"batch/batch_record.h\"\n");
  write("src/shell/main.cpp", "#include \"batch/batch.h\"\n");
  fs::create_directories(dir.path() / "src" / "newcomer");

  const auto faults = LayerFaults(dir.path());
  const std::set<std::string> found(faults.begin(), faults.end());
  const std::set<std::string> expected = {
      "src/scene/up.cpp includes world/naming.h",
      "src/render/edits.cpp includes editing/history.h",
      "src/media/sideways.h includes render/renderer.h",
      "src/forms/back.cpp includes ../shell/main_window.h (by a relative path)",
      "tools/gidane/player.cpp includes shell/main_window.h",
      "src/base/base.cpp includes scene/scene_object.h",
      "src/batch/calls.cpp includes views/shared_renderer.h",
      "src/views/viewer.cpp includes batch/batch_record.h",
      "src/newcomer has no place among the layers",
  };
  EXPECT_EQ(found, expected) << Lines(faults);
}

}  // namespace
}  // namespace zelmor
