/*
 * Checks WantsXWayland against a table of environments and command lines. Each case builds an argv
 * that starts with the program name and ends with a null pointer, and answers variable lookups
 * from its own map. The table expects XWayland only when both display variables are set, the
 * Wayland one is not empty, and no platform is chosen by a variable or by a -platform or
 * --platform argument.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/display_platform.h"

namespace zelmor {
namespace {

TEST(DisplayPlatform, RunsThroughXWaylandOnlyWhenNothingElseWasChosen) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> variables;
    std::vector<const char*> arguments;
    bool xwayland;
  };
  const std::map<std::string, std::string> wayland = {{"WAYLAND_DISPLAY", "wayland-0"},
                                                      {"DISPLAY", ":0"}};
  // Adds the two display variables to a case's own map. std::map::insert keeps a key that is
  // already present, so the case's own value wins if both name the same variable.
  auto with = [&wayland](std::map<std::string, std::string> more) {
    more.insert(wayland.begin(), wayland.end());
    return more;
  };
  const std::vector<Case> cases = {
      {"wayland session", wayland, {}, true},
      {"with a file", wayland, {"world.bjt"}, true},
      {"x11 session", {{"DISPLAY", ":0"}}, {}, false},
      {"no x server", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
      {"empty wayland", {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}, {}, false},
      {"platform chosen", with({{"QT_QPA_PLATFORM", "wayland"}}), {}, false},
      {"empty platform", with({{"QT_QPA_PLATFORM", ""}}), {}, true},
      {"-platform", wayland, {"-platform", "wayland"}, false},
      {"--platform", wayland, {"world.bjt", "--platform", "offscreen"}, false},
      {"platform as a file name", wayland, {"platform"}, true},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"zelmor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // The count passed below is the size minus one, so the trailing null is not counted, as in a
    // real argv.
    argv.push_back(nullptr);
    // A name the case lacks gives null, which stands for an unset variable. An empty string stands
    // for a variable that is set but empty; the "empty wayland" and "empty platform" cases depend
    // on this difference.
    const auto variable = [&c](const char* name) -> const char* {
      const auto found = c.variables.find(name);
      return found == c.variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(WantsXWayland(static_cast<int>(argv.size()) - 1, argv.data(), variable), c.xwayland)
        << c.name;
  }
}

}  // namespace
}  // namespace zelmor
