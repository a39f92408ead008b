// Mutated world files, XML and binary: each opens or fails with a FileError, never anything worse.
#include <gtest/gtest.h>

#include <random>

#include "base/byte_io.h"
#include "base/file_error.h"
#include "persistence/world_files.h"
#include "scene/object_streaming.h"
#include "scene/primitives.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

// Gives the seed a texture name, a nested group, a model by file name and a marker text with an
// ampersand and non-ASCII letters.
void BuildSample(TGLBaseSceneObject& world) {
  auto& cube = world.AddNewChild<TGLCube>();
  cube.Name = "Cube";
  cube.Position.SetPoint(1, 2, 3);
  cube.Material.Texture.PictureFileName = "brique.bmp";
  auto& group = world.AddNewChild<TGLDummyCube>();
  group.Name = "Groupe";
  auto& sphere = group.AddNewChild<TGLSphere>();
  sphere.Name = "Boule";
  sphere.Params.slices = 4;
  auto& model = group.AddNewChild<TMyFreeForm>();
  model.Name = "File";
  model.NomFichier = "arbre.obj";
  auto& marker = world.AddNewChild<TRepere>();
  marker.Texte = "ici & là";
}

std::string Mutate(std::string bytes, std::mt19937& rng) {
  std::uniform_int_distribution<int> what(0, 5);
  // One to four edits per mutant; an edit that empties the bytes ends the loop early.
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    std::size_t at = rng() % bytes.size();
    switch (what(rng)) {
      case 0:
        bytes[at] = static_cast<char>(rng());
        break;
      case 1:
        bytes[at] ^= static_cast<char>(1 << (rng() % 8));
        break;
      case 2:
        bytes.resize(at);
        break;
      case 3:
        // Inserts a copy of up to 63 bytes from anywhere, shortened when it runs past the end.
        bytes.insert(at, bytes.substr(rng() % bytes.size(), rng() % 64));
        break;
      case 4:
        bytes.erase(at, rng() % 16);
        break;
      default: {
        static const char* kTokens[] = {"<",
                                        ">",
                                        "</",
                                        "\"",
                                        "&#",
                                        "&#;",
                                        "=",
                                        "type=\"list\"",
                                        "<NbObjets>99999</NbObjets>",
                                        "\xff\xff\xff\x7f",
                                        "-1"};
        // Tokens that open or close tags, start character references, claim a huge count or spell
        // a large 32-bit length.
        bytes.insert(at, kTokens[rng() % std::size(kTokens)]);
      }
    }
  }
  return bytes;
}

TEST(WorldFilesFuzz, MutatedWorldsOpenOrFailCleanly) {
  test::TempDir dir;
  test::WriteFile(dir / "arbre.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  MainScene scene;
  const ClassRegistry classes = EditorClasses();
  test::ScriptedDialogs dialogs;
  MapTexts texts;
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};

  BuildSample(scene.World());
  EnregistreFichier(scene.World(), nullptr, dir / "seed.bjt", context);
  std::string xmlSeed = test::ReadFile(dir / "seed.bjt");
  // The binary seed follows the older layout: count, length-prefixed records, one model name in a
  // 251-byte field.
  ByteWriter binary;
  binary.I32(scene.World().Count());
  for (const auto& child : scene.World().Children()) {
    std::string stream = WriteObjectStream(*child);
    binary.I32(static_cast<std::int32_t>(stream.size()));
    binary.Bytes(stream);
  }
  binary.I32(1);
  std::string name(251, '\0');
  name[0] = 9;
  name.replace(1, 9, "arbre.obj");
  binary.Bytes(name);
  const std::string seeds[] = {xmlSeed, binary.Release()};

  // A fixed seed makes every run mutate the same way, so a failure can be replayed.
  std::mt19937 rng(20261216);
  int opened = 0, refused = 0;
  // Rounds alternate between the XML seed and the binary one.
  for (int round = 0; round < 1500; ++round) {
    const std::string& seed = seeds[round % 2];
    test::WriteFile(dir / "mutant.bjt", Mutate(seed, rng));
    scene.World().DeleteChildren();
    try {
      OuvreFichier(scene.World(), false, nullptr, scene.World(), dir / "mutant.bjt", context);
      ++opened;
    } catch (const FileError&) {
      ++refused;
    }
  }
  // Both outcomes must occur, so the mutations neither always break the files nor always leave
  // them readable.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zelmor
