/*
 * Checks the two ways a name read from a file is kept in its folder: FileNameInFolder keeps only
 * the last part, and PathInFolder resolves a relative name under the program folder or refuses it.
 */
#include "base/file_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace zelmor {
namespace {

TEST(FileNames, NamesFromFilesStayInTheirFolder) {
  // Both separators split the name; a last part of ".", ".." or nothing gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"arbre.obj", "arbre.obj"},
      {"C:\\Modeles\\arbre.obj", "arbre.obj"},
      {"../../etc/passwd", "passwd"},
      {"/etc/passwd", "passwd"},
      {"..", ""},
      {"sous/..", ""},
      {".", ""},
      {"dossier/", ""},
      {"a\\..\\b.png", "b.png"},
  };
  for (const auto& [name, inFolder] : cases) EXPECT_EQ(FileNameInFolder(name), inFolder) << name;
}

TEST(FileNames, PathsFromFilesStayInsideTheirFolder) {
  const std::filesystem::path program = "/opt/zelmor";
  // Any "..", even one that stays inside, and any name starting with a separator is refused;
  // doubled separators and "./" are dropped.
  const std::pair<const char*, std::optional<std::filesystem::path>> cases[] = {
      {"Didacticiel\\", program / "Didacticiel"},
      {"Aide/Zelmor.html", program / "Aide" / "Zelmor.html"},
      {"./a\\\\b", program / "a" / "b"},
      {"Fichiers\\Monde", program / "Fichiers" / "Monde"},  // the older platform's separator
      {"", program},
      {"..", std::nullopt},
      {"..\\etc", std::nullopt},
      {"a/../../etc", std::nullopt},
      {"a/..", std::nullopt},  // even where it would stay inside
      {"/etc/passwd", std::nullopt},
      {"\\etc", std::nullopt},
  };
  for (const auto& [name, inside] : cases) EXPECT_EQ(PathInFolder(program, name), inside) << name;
}

}  // namespace
}  // namespace zelmor
