// `zelmor --render` on the real executable, without any display.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "support/run_zelmor.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

using test::ReadFile;
using test::RunZelmor;
using test::TempDir;
using test::WriteFile;

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<int, 3> At(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

std::uint32_t BigEndian(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Reads the 8-bit RGBA PNG files the editor writes: unfiltered rows in stored deflate blocks.
Picture ReadStoredPng(const std::string& png) {
  Picture picture;
  std::string data;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::uint32_t length = BigEndian(png, at);
    std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      picture.width = BigEndian(png, at + 8);
      picture.height = BigEndian(png, at + 12);
    } else if (type == "IDAT") {
      data += png.substr(at + 8, length);
    }
    at += 12 + length;
  }
  std::string raw;
  for (std::size_t at = 2; at + 5 <= data.size();) {  // past the zlib header
    bool last = data[at] & 1;
    std::size_t len = static_cast<unsigned char>(data[at + 1]) |
                      static_cast<std::size_t>(static_cast<unsigned char>(data[at + 2])) << 8;
    raw += data.substr(at + 5, len);
    at += 5 + len;
    if (last) break;
  }
  const std::size_t stride = picture.width * 4 + 1;
  for (std::uint32_t y = 0; y < picture.height && (y + 1) * stride <= raw.size(); ++y)
    for (std::size_t i = 1; i < stride; ++i)
      picture.rgba.push_back(static_cast<std::uint8_t>(raw[y * stride + i]));
  return picture;
}

const char kRedCube[] =
    "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n  <NbObjets>1</NbObjets>\r\n  <Objets>\r\n"
    "    <TGLCube name=\"Cube\" type=\"object\">\r\n"
    "      <Material.FrontProperties.Diffuse.Color type=\"binary\">"
    "0000803F00000000000000000000803F</Material.FrontProperties.Diffuse.Color>\r\n"
    "    </TGLCube>\r\n  </Objets>\r\n</FichierZelmor>\r\n";

TEST(BatchRender, RedCubeOnTheDefaultBlueBackground) {
  TempDir dir;
  if (!std::filesystem::exists(test::ZelmorExecutable())) GTEST_SKIP() << "editor not built";
  WriteFile(dir / "rouge.bjt", kRedCube);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  auto run = RunZelmor(
      {"--render", (dir / "rouge.bjt").string(), (dir / "vue.png").string(), "--size", "160x120"},
      dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  Picture picture = ReadStoredPng(ReadFile(dir / "vue.png"));
  ASSERT_EQ(picture.width, 160u);
  ASSERT_EQ(picture.height, 120u);
  ASSERT_EQ(picture.rgba.size(), 160u * 120u * 4u);
  EXPECT_EQ(picture.At(0, 0), (std::array<int, 3>{0, 0, 255}));
  auto centre = picture.At(80, 60);
  EXPECT_GT(centre[0], 60);
  EXPECT_GT(centre[0], 2 * centre[1]);
  EXPECT_GT(centre[0], 2 * centre[2]);
}

TEST(BatchRender, BadCallsAreRefused) {
  TempDir dir;
  if (!std::filesystem::exists(test::ZelmorExecutable())) GTEST_SKIP() << "editor not built";
  WriteFile(dir / "rouge.bjt", kRedCube);
  const std::string in = (dir / "rouge.bjt").string(), out = (dir / "vue.png").string();
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--render", in, out, "--size", "0x10"}, 2},
      {{"--render", in, out, "--frame", "2"}, 2},
      {{"--render", in, out, "--animation", "Vol", "--frame", "0"}, 1},
      {{"--render", (dir / "absent.bjt").string(), out}, 1},
  };
  for (const auto& c : cases) {
    auto run = RunZelmor(c.args, dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "vue.png"));
  }
}

}  // namespace
}  // namespace zelmor
