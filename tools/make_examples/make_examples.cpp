// Makes the example worlds shipped in data/Fichiers and the files of the shipped tutorials in
// data/Didacticiel: the worlds are built with the editor's own scene classes and saved as the
// editor saves; their pictures and sounds are drawn and synthesised here. The output depends on
// nothing but this program, so running it again gives the same bytes.
//
//   make_examples FICHIERS_FOLDER TUTORIALS_FOLDER

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "animation/obj_animations.h"
#include "animation/world_file_animations.h"
#include "base/byte_io.h"
#include "base/file_error.h"
#include "persistence/world_files.h"
#include "scene/primitives.h"
#include "world/dialogs.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"
#include "world/texts.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- pictures

struct Rgb {
  // Each channel runs from 0 to 255; WriteBmp stores them in the order blue, green, red.
  std::uint8_t r, g, b;
};

// A repeatable pseudo-random sequence (the same pictures on every run and machine).
class Noise {
 public:
  // The same seed always gives the same sequence, so every picture drawn from a fixed seed comes
  // out identical on each run.
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  // A value in [0, 1).
  double Next() {
    // A linear congruential step; the unsigned multiply and add wrap modulo 2^32, which is defined
    // behaviour for std::uint32_t.
    state_ = state_ * 1664525u + 1013904223u;
    // Keeps the top 24 bits and divides by 2^24, so the largest result is 16777215 / 16777216,
    // just under 1. Twenty-four bits also fit exactly in a double.
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24);
  }

 private:
  std::uint32_t state_;
};

// Linear blend per channel with t clamped to [0, 1]. The uint8 operands are promoted to int, so y
// - x may be negative. For example, 50 towards 110 at t = 0.5 gives 50 + 60 * 0.5 = 80.
Rgb Mix(Rgb a, Rgb b, double t) {
  auto m = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * std::clamp(t, 0.0, 1.0)));
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Scales each channel and clamps the result to 0..255, so a factor above 1 saturates instead of
// wrapping. For example, 200 * 1.3 = 260 becomes 255.
Rgb Shade(Rgb c, double f) {
  auto s = [f](std::uint8_t x) {
    return static_cast<std::uint8_t>(std::clamp<long>(std::lround(x * f), 0, 255));
  };
  return {s(c.r), s(c.g), s(c.b)};
}

// Truncates any existing file. A failed open or write leaves the stream failed, and the FileError
// that follows is caught in main.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw FileError(file.string(), "cannot be written");
}

// A 24-bit BMP of size x size pixels drawn by `pixel(x, y)` (y downwards).
void WriteBmp(const fs::path& file, int size, const std::function<Rgb(int, int)>& pixel) {
  // Each BMP row is padded to a multiple of 4 bytes. Size 5 gives 15 + 3 = 18, masked down to 16;
  // sizes 64 and 128 give 192 and 384 with no padding.
  const int row = (size * 3 + 3) & ~3;
  // A 14-byte file header followed by a 40-byte info header, so the pixels start at byte 54.
  std::string bytes = "BM";
  // The whole file size: both headers plus every padded row.
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(54 + row * size), 4);
  AppendLittleEndian(bytes, 0, 4);
  AppendLittleEndian(bytes, 54, 4);
  AppendLittleEndian(bytes, 40, 4);
  // Width and height are both positive, which makes the rows run bottom-up in the file.
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(size), 4);
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(size), 4);
  // One plane, 24 bits per pixel, no compression, then the pixel data size.
  AppendLittleEndian(bytes, 1, 2);
  AppendLittleEndian(bytes, 24, 2);
  AppendLittleEndian(bytes, 0, 4);
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(row * size), 4);
  // The horizontal and vertical resolution, in pixels per metre.
  AppendLittleEndian(bytes, 2835, 4);
  AppendLittleEndian(bytes, 2835, 4);
  // No palette entries and no count of important colours, as a 24-bit BMP needs none.
  AppendLittleEndian(bytes, 0, 4);
  AppendLittleEndian(bytes, 0, 4);
  // Rows are written from the bottom up, so `pixel` can take y downwards. Callers that draw noise
  // in call order therefore get their first values on the bottom row.
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Rgb c = pixel(x, y);
      // The channels go out in the order blue, green, red.
      bytes += static_cast<char>(c.b);
      bytes += static_cast<char>(c.g);
      bytes += static_cast<char>(c.r);
    }
    // Zero bytes pad each row up to `row`.
    bytes.append(static_cast<std::size_t>(row - size * 3), '\0');
  }
  WriteBytes(file, bytes);
}

// Courses are 16 pixels tall and bricks 32 pixels wide. Every second course is shifted by half a
// brick, and 2-pixel mortar lines run along the top of each course and at each brick's left edge.
void Bricks(const fs::path& file) {
  Noise noise(7);
  // The grain is drawn up front and looked up by (x, y), so the picture does not depend on the
  // order in which WriteBmp visits pixels.
  std::vector<double> grain(128 * 128);
  for (double& g : grain) g = noise.Next();
  WriteBmp(file, 128, [&](int x, int y) {
    const int course = y / 16;
    const int shifted = x + (course % 2) * 16;
    const bool mortar = y % 16 < 2 || shifted % 32 < 2;
    const double g = grain[static_cast<std::size_t>(y * 128 + x)];
    if (mortar) return Shade({205, 200, 190}, 0.9 + 0.1 * g);
    // Every pixel of one brick shares the same course and brick index, so each brick gets one base
    // tone between the two reds.
    const double brick = std::sin(course * 3.1 + (shifted / 32) * 1.7) * 0.5 + 0.5;
    return Shade(Mix({160, 60, 40}, {190, 90, 55}, brick), 0.85 + 0.2 * g);
  });
}

// The tiles come in rows of 8 pixels, with every second row shifted by 8. A tile darkens towards
// its sides by up to 35 percent: cx = 0 gives curve 1 and a factor of 0.65. It also darkens
// towards its lower edge: y % 8 = 7 takes off about 0.22 more.
void RoofTiles(const fs::path& file) {
  WriteBmp(file, 64, [](int x, int y) {
    const int row = y / 8;
    const int cx = (x + (row % 2) * 8) % 16;
    const double curve = std::abs(cx - 8) / 8.0;
    const double edge = (y % 8) / 8.0;
    return Shade({150, 50, 35}, 1.0 - 0.35 * curve - 0.25 * edge);
  });
}

// Takes noise in call order, so the picture follows WriteBmp's bottom-up visiting order.
void Grass(const fs::path& file) {
  Noise noise(11);
  WriteBmp(file, 64, [&](int, int) {
    const double g = noise.Next();
    return Mix({50, 120, 40}, {110, 170, 60}, g);
  });
}

// Grain stripes run across x, bent sideways by a sine of y.
void Wood(const fs::path& file) {
  WriteBmp(file, 64, [](int x, int y) {
    const double ring = std::sin((x + 6 * std::sin(y * 0.2)) * 0.6) * 0.5 + 0.5;
    return Mix({110, 70, 35}, {160, 110, 60}, ring);
  });
}

// A planet: latitude bands with a little wobble, or seas and lands for the earth.
void Planet(const fs::path& file, Rgb a, Rgb b, double bands, bool lands) {
  // The seed comes from the colours, so each planet gets its own blobs. The earth gets 30 * 7 + 90
  // = 300, Mars 1320 and Jupiter 1570.
  Noise noise(static_cast<std::uint32_t>(a.r * 7 + b.g));
  std::vector<double> blobs(16);
  for (double& v : blobs) v = noise.Next();
  WriteBmp(file, 64, [&](int x, int y) {
    // u runs once around the longitude, 0 to 2π across the width; v runs over the latitude, 0 to π
    // down the height.
    const double u = x / 64.0 * 2 * std::numbers::pi;
    const double v = y / 64.0 * std::numbers::pi;
    if (lands) {
      double land = 0;
      // Sums eight products of sines. blobs[0..7] shift the longitude phases and blobs[8..15] the
      // latitude phases.
      for (int i = 0; i < 8; ++i)
        land += std::sin(u * (i % 3 + 1) + blobs[static_cast<std::size_t>(i)] * 6) *
                std::sin(v * (i % 2 + 2) + blobs[static_cast<std::size_t>(i + 8)] * 6);
      // Rows 0 to 4 and 59 to 63 are the white polar caps.
      if (y < 5 || y > 58) return Rgb{235, 240, 245};
      // Land where the sum exceeds 0.6, shading from green towards brown as the excess grows.
      // Elsewhere the sea takes a, moved 30 percent towards b.
      return land > 0.6 ? Mix({60, 130, 50}, {150, 120, 70}, land - 0.6) : Mix(a, b, 0.3);
    }
    // The stripe count follows `bands` over the height: 5 gives two and a half periods. The
    // stripes wobble by up to 0.4 rad with longitude.
    const double t = std::sin(v * bands + std::sin(u * 2) * 0.4) * 0.5 + 0.5;
    return Mix(a, b, t);
  });
}

void Sun(const fs::path& file) {
  Noise noise(3);
  WriteBmp(file, 64, [&](int, int) { return Mix({255, 190, 40}, {255, 240, 120}, noise.Next()); });
}

// The pictures the example worlds use.
void Pictures(const fs::path& folder) {
  // The world files below refer to these file names for their textures.
  Bricks(folder / "brique.bmp");
  RoofTiles(folder / "tuiles.bmp");
  Grass(folder / "herbe.bmp");
  Wood(folder / "bois.bmp");
  Sun(folder / "soleil.bmp");
  // For the earth, `bands` goes unused because `lands` is true.
  Planet(folder / "terre.bmp", {30, 70, 160}, {40, 90, 190}, 1, true);
  Planet(folder / "mars.bmp", {170, 80, 40}, {210, 130, 80}, 5, false);
  Planet(folder / "jupiter.bmp", {200, 170, 130}, {150, 100, 70}, 9, false);
}

// ---------------------------------------------------------------- sounds

// A 16-bit mono WAV at 22050 Hz from `sample(t)` in [-1, 1] over `seconds`.
std::string Wav(double seconds, const std::function<double(double)>& sample) {
  // The sample count is truncated: 1.5 s gives 33075 samples and 0.6 s gives 13230.
  constexpr int kRate = 22050;
  const auto count = static_cast<std::uint32_t>(seconds * kRate);
  std::string data;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Clamped first, then scaled by 30000 rather than 32767 to leave headroom. The cast through
    // int16 to uint16 writes the two's-complement bits little-endian.
    const double value = std::clamp(sample(static_cast<double>(i) / kRate), -1.0, 1.0);
    AppendLittleEndian(
        data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 30000))), 2);
  }
  std::string wav = "RIFF";
  // The RIFF size counts everything after this field: the 4 bytes of "WAVE", the 8 + 16 of the fmt
  // chunk and the 8-byte data header make 36, plus the samples.
  AppendLittleEndian(wav, 36 + static_cast<std::uint32_t>(data.size()), 4);
  wav += "WAVEfmt ";
  // The fmt chunk: 16 bytes long, format 1 (PCM), one channel, then the sample rate.
  AppendLittleEndian(wav, 16, 4);
  AppendLittleEndian(wav, 1, 2);
  AppendLittleEndian(wav, 1, 2);
  AppendLittleEndian(wav, kRate, 4);
  // Byte rate and block align for mono 16-bit samples: 2 bytes per sample, then 16 bits per
  // sample.
  AppendLittleEndian(wav, kRate * 2, 4);
  AppendLittleEndian(wav, 2, 2);
  AppendLittleEndian(wav, 16, 2);
  wav += "data";
  AppendLittleEndian(wav, static_cast<std::uint32_t>(data.size()), 4);
  return wav + data;
}

// A soft chime: three bell partials that fade.
std::string Chime() {
  // The amplitudes 0.5, 0.3 and 0.2 sum to 1, so the peak stays within [-1, 1]. The envelope
  // exp(-3t) has fallen to about 0.011 by 1.5 s, and the upper partials are slightly detuned.
  return Wav(1.5, [](double t) {
    const double fade = std::exp(-3.0 * t);
    const double w = 2 * std::numbers::pi * t;
    return fade * (0.5 * std::sin(w * 523.25) + 0.3 * std::sin(w * 1046.5 * 1.002) +
                   0.2 * std::sin(w * 1568.0 * 0.998));
  });
}

// A short bright "ding".
std::string Ding() {
  // The envelope exp(-8t) is about 0.008 at 0.6 s, so the sound ends almost silent.
  return Wav(0.6, [](double t) {
    const double w = 2 * std::numbers::pi * t;
    return std::exp(-8.0 * t) * (0.7 * std::sin(w * 880) + 0.3 * std::sin(w * 1760));
  });
}

// ---------------------------------------------------------------- worlds

class NoDialogs final : public Dialogs {
 public:
  // Any message the saving code raises aborts the run with an exception, which main reports.
  void Message(const std::string& text) override {
    throw std::runtime_error("unexpected message: " + text);
  }
  // Every question is answered no, or cancelled, so the run never waits for a person.
  bool YesNo(const std::string&) override { return false; }
  std::optional<bool> YesNoCancel(const std::string&) override { return std::nullopt; }
  std::optional<fs::path> OpenFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<fs::path> SaveFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<fs::path> Folder(const std::string&, const fs::path&) override {
    return std::nullopt;
  }
  std::optional<Rgba8> Colour(const Rgba8&) override { return std::nullopt; }
  std::optional<fs::path> PictureFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> InputText(const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  std::optional<int> Slider(const SliderRequest&) override { return std::nullopt; }
  std::optional<double> Number(const NumberRequest&) override { return std::nullopt; }
  std::optional<int> Duration(const std::string&, int) override { return std::nullopt; }
  std::optional<int> NextAnimation(const NextAnimationRequest&) override { return std::nullopt; }
};

// Creates a child of T under `parent`, names it and places it relative to the parent, and returns
// it so callers can go on setting its parameters.
template <class T>
T& Add(TGLBaseSceneObject& parent, const char* name, glm::vec3 position) {
  T& object = parent.AddNewChild<T>();
  object.Name = name;
  object.Position.SetPoint(position.x, position.y, position.z);
  return object;
}

TGLDummyCube& Group(TGLBaseSceneObject& parent, const char* name, glm::vec3 position) {
  return Add<TGLDummyCube>(parent, name, position);
}

// Ambient is set to 30 percent of diffuse. Alpha below 1 switches on transparency blending; alpha
// 1 leaves the blending mode as it was.
void Colour(TGLCustomSceneObject& object, float r, float g, float b, float a = 1) {
  object.Material.FrontProperties.Diffuse = {r, g, b, a};
  object.Material.FrontProperties.Ambient = {r * 0.3f, g * 0.3f, b * 0.3f, 1};
  if (a < 1) object.Material.BlendingMode = TBlendingMode::bmTransparency;
}

// A white diffuse with modulate mode makes the picture show in its own colours. The path is stored
// as a string.
void Texture(TGLCustomSceneObject& object, const fs::path& picture) {
  object.Material.FrontProperties.Diffuse = {1, 1, 1, 1};
  object.Material.Texture.Disabled = false;
  object.Material.Texture.PictureFileName = picture.string();
  object.Material.Texture.TextureMode = TTextureMode::tmModulate;
}

void Scale(TGLBaseSceneObject& object, float x, float y, float z) {
  // The fourth component is 0.
  object.Scale.SetVector({x, y, z, 0});
}

// Members are initialised in declaration order, so `classes`, `dialogs`, `texts` and `scene` must
// stay above `context`, which is built from them, and above `animations`, which uses the scene's
// world.
struct Saver {
  MainScene scene;
  ClassRegistry classes = EditorClasses();
  NoDialogs dialogs;
  MapTexts texts;
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr, "0.9"};
  TObjAnimations animations{scene.World()};

  void Save(const fs::path& file) {
    // Animation data is written only when at least one animation exists; otherwise nullptr is
    // passed. House and Teapots save without any.
    WorldFileAnimations fileAnimations(animations, classes, file.string());
    EnregistreFichier(scene.World(), animations.Animations.empty() ? nullptr : &fileAnimations,
                      file, context);
    // Prints each saved path on standard output.
    std::cout << file.string() << '\n';
  }
};

// A small house on a lawn: brick walls, a tiled roof, a wooden door, windows, a chimney and a
// tree, the house's parts grouped.
void House(const fs::path& folder) {
  Saver saver;
  TGLDummyCube& world = saver.scene.World();

  // A cube 0.1 thick centred at y = -0.05, so its top lies at y = 0.
  auto& lawn = Add<TGLCube>(world, "Pelouse", {0, -0.05f, 0});
  lawn.Params = {8, 0.1f, 8};
  Texture(lawn, folder / "herbe.bmp");

  TGLDummyCube& house = Group(world, "Maison", {-0.5f, 0, 0});
  // The walls are 2 tall, centred at y = 1, so they stand from 0 to 2.
  auto& walls = Add<TGLCube>(house, "Murs", {0, 1, 0});
  walls.Params = {3, 2, 2.4f};
  Texture(walls, folder / "brique.bmp");
  // A four-sided cone turned by 45 degrees is a pyramid roof.
  auto& roof = Add<TGLCone>(house, "Toit", {0, 2.6f, 0});
  roof.Params.bottomRadius = 2.3f;
  roof.Params.height = 1.2f;
  roof.Params.slices = 4;
  roof.Params.stacks = 1;
  roof.SetTurnAngle(45);
  Scale(roof, 1.1f, 1, 0.85f);
  Texture(roof, folder / "tuiles.bmp");
  // z = 1.22 lies just past the walls' half depth of 1.2 (2.4 / 2), on the front face. The front
  // window at 1.21 and the side window at x = 1.51, past the half width of 1.5, sit on their walls
  // the same way.
  auto& door = Add<TGLCube>(house, "Porte", {0.6f, 0.55f, 1.22f});
  door.Params = {0.6f, 1.1f, 0.06f};
  Texture(door, folder / "bois.bmp");
  // The knob is a child of the door, so its position is relative to the door.
  auto& knob = Add<TGLSphere>(door, "Poignee", {0.2f, 0, 0.05f});
  knob.Params.radius = 0.04f;
  Colour(knob, 0.85f, 0.75f, 0.3f);
  auto& front = Add<TGLCube>(house, "Fenetre1", {-0.7f, 1.2f, 1.21f});
  front.Params = {0.6f, 0.5f, 0.04f};
  Colour(front, 0.55f, 0.75f, 0.95f, 0.7f);
  // The second window is on the east wall.
  auto& side = Add<TGLCube>(house, "Fenetre2", {1.51f, 1.2f, 0});
  side.Params = {0.6f, 0.5f, 0.04f};
  side.SetTurnAngle(90);
  Colour(side, 0.55f, 0.75f, 0.95f, 0.7f);
  auto& chimney = Add<TGLCube>(house, "Cheminee", {-0.8f, 2.9f, -0.4f});
  chimney.Params = {0.35f, 0.9f, 0.35f};
  Texture(chimney, folder / "brique.bmp");

  TGLDummyCube& tree = Group(world, "Arbre", {2.8f, 0, 1.5f});
  auto& trunk = Add<TGLCylinder>(tree, "Tronc", {0, 0.6f, 0});
  trunk.Params.topRadius = 0.12f;
  trunk.Params.bottomRadius = 0.16f;
  trunk.Params.height = 1.2f;
  Texture(trunk, folder / "bois.bmp");
  auto& leaves = Add<TGLSphere>(tree, "Feuillage", {0, 1.6f, 0});
  leaves.Params.radius = 0.7f;
  Colour(leaves, 0.2f, 0.55f, 0.2f);
  saver.Save(folder / "Maison.bjt");
}

// A table laid for tea: teapots, cups and saucers in nested groups.
void Teapots(const fs::path& folder) {
  Saver saver;
  TGLDummyCube& world = saver.scene.World();
  TGLDummyCube& table = Group(world, "Table", {0, 0, 0});
  auto& top = Add<TGLCube>(table, "Plateau", {0, 1, 0});
  top.Params = {4, 0.12f, 2.4f};
  Texture(top, folder / "bois.bmp");
  // i % 2 picks the x side and i / 2 the z side: i = 0 gives (-1.8, -1), 1 gives (1.8, -1), 2
  // gives (-1.8, 1) and 3 gives (1.8, 1). The legs reach from 0 to 0.94, the underside of the top
  // (1 - 0.06).
  for (int i = 0; i < 4; ++i) {
    const float x = i % 2 ? 1.8f : -1.8f;
    const float z = i / 2 ? 1 : -1;
    auto& leg = Add<TGLCylinder>(table, ("Pied" + std::to_string(i + 1)).c_str(), {x, 0.47f, z});
    leg.Params.topRadius = leg.Params.bottomRadius = 0.07f;
    leg.Params.height = 0.94f;
    Texture(leg, folder / "bois.bmp");
  }

  // y = 1.06 is the upper face of the table top (1 + 0.12 / 2).
  TGLDummyCube& service = Group(table, "Service", {0, 1.06f, 0});
  auto& teapot = Add<TGLTeapot>(service, "Theiere", {0, 0.25f, 0});
  Scale(teapot, 1.2f, 1.2f, 1.2f);
  Colour(teapot, 0.9f, 0.9f, 0.95f);
  for (int i = 0; i < 3; ++i) {
    // The angles are 0.5, about 2.59 and about 4.69 rad, placing the settings on an ellipse 1.3 by
    // 0.8 around the teapot.
    const float angle = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / 3.0f + 0.5f;
    TGLDummyCube& place = Group(service, ("Couvert" + std::to_string(i + 1)).c_str(),
                                {1.3f * std::cos(angle), 0, 0.8f * std::sin(angle)});
    auto& saucer = Add<TGLCylinder>(place, "Soucoupe", {0, 0.01f, 0});
    saucer.Params.topRadius = 0.22f;
    saucer.Params.bottomRadius = 0.16f;
    saucer.Params.height = 0.03f;
    Colour(saucer, 0.95f, 0.95f, 0.9f);
    auto& cup = Add<TGLCylinder>(place, "Tasse", {0, 0.1f, 0});
    cup.Params.topRadius = 0.13f;
    cup.Params.bottomRadius = 0.09f;
    cup.Params.height = 0.16f;
    // Sides and bottom only, leaving the cup open at the top.
    cup.Params.parts = cySides | cyBottom;
    // The cup colour changes with i: (0.3, 0.4, 0.8), then (0.6, 0.4, 0.55), then (0.9, 0.4, 0.3).
    // The handle uses the same colour.
    Colour(cup, 0.3f + 0.3f * static_cast<float>(i), 0.4f, 0.8f - 0.25f * static_cast<float>(i));
    // The handle is a child of the cup, 0.14 out from its centre.
    auto& handle = Add<TGLTorus>(cup, "Anse", {0.14f, 0, 0});
    handle.Params.majorRadius = 0.05f;
    handle.Params.minorRadius = 0.012f;
    Colour(handle, 0.3f + 0.3f * static_cast<float>(i), 0.4f, 0.8f - 0.25f * static_cast<float>(i));
  }
  // A second, small teapot of another colour, on its own.
  auto& small = Add<TGLTeapot>(world, "PetiteTheiere", {2.8f, 0.18f, 1.2f});
  Scale(small, 0.7f, 0.7f, 0.7f);
  small.SetTurnAngle(-30);
  Colour(small, 0.75f, 0.25f, 0.2f);
  saver.Save(folder / "Theieres.bjt");
}

// The sun and three planets on orbits (turning groups), the moon around the earth; one looping
// animation of eight frames with a chime at its first frame.
void SolarSystem(const fs::path& folder) {
  Saver saver;
  TGLDummyCube& world = saver.scene.World();
  auto& sun = Add<TGLSphere>(world, "Soleil", {0, 0, 0});
  sun.Params.radius = 1;
  Texture(sun, folder / "soleil.bmp");
  sun.Material.FrontProperties.Emission = {0.9f, 0.7f, 0.2f, 1};

  struct Orbit {
    const char* group;
    const char* name;
    const char* picture;
    float distance, radius;
  };
  const Orbit orbits[] = {{"OrbiteTerre", "Terre", "terre.bmp", 2.2f, 0.3f},
                          {"OrbiteMars", "Mars", "mars.bmp", 3.1f, 0.22f},
                          {"OrbiteJupiter", "Jupiter", "jupiter.bmp", 4.3f, 0.5f}};
  std::vector<TGLDummyCube*> groups;
  TGLDummyCube* earthOrbit = nullptr;
  // The first orbit is the earth's, so `earthOrbit` keeps the first group made.
  for (const Orbit& orbit : orbits) {
    TGLDummyCube& group = Group(world, orbit.group, {0, 0, 0});
    auto& planet = Add<TGLSphere>(group, orbit.name, {orbit.distance, 0, 0});
    planet.Params.radius = orbit.radius;
    Texture(planet, folder / orbit.picture);
    groups.push_back(&group);
    if (!earthOrbit) earthOrbit = &group;
  }
  // The planet sphere is the only child added to its orbit group, so child 0 is the earth. The
  // moon's orbit hangs under the earth and follows it.
  TGLBaseSceneObject& earth = earthOrbit->Child(0);
  TGLDummyCube& moonOrbit = Group(earth, "OrbiteLune", {0, 0, 0});
  auto& moon = Add<TGLSphere>(moonOrbit, "Lune", {0.6f, 0, 0});
  moon.Params.radius = 0.1f;
  Colour(moon, 0.8f, 0.8f, 0.8f);

  TObjAnimations& animations = saver.animations;
  animations.AddAnimation("Orbites");
  TObjAnimation& animation = animations.Animations.back();
  animation.Loop = true;
  // Where each planet starts on its orbit, and how far it turns per frame: the inner planets go
  // round faster.
  const float starts[] = {0, 140, 250};
  const float steps[] = {45, 22.5f, 11.25f};
  // Eight frames: the earth turns 45 * 8 = 360 degrees, so the loop closes on itself; Mars turns
  // 180, Jupiter 90 and the moon 720.
  for (int frame = 0; frame < 8; ++frame) {
    for (std::size_t i = 0; i < groups.size(); ++i)
      groups[i]->SetTurnAngle(starts[i] + steps[i] * static_cast<float>(frame));
    moonOrbit.SetTurnAngle(90.0f * static_cast<float>(frame));
    // Each frame lasts 500, 4000 in all, and records each direct child of the world after this
    // frame's angles are set.
    TObjFrame& captured = animation.Frames.emplace_back();
    captured.Duree = 500;
    for (const auto& child : world.Children()) captured.AddObject(*child);
  }
  // The chime is attached at frame 0.
  animation.SetSound(Chime(), 0);
  // The world is saved as it stands at the first frame.
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i]->SetTurnAngle(starts[i]);
  moonOrbit.SetTurnAngle(0);
  saver.Save(folder / "SystemeSolaire.anm");
}

// The files of the animation tutorial: a ball to animate and a sound to add.
void AnimationTutorialFiles(const fs::path& folder) {
  // main creates only the examples folder, so this folder is made here.
  fs::create_directories(folder);
  WriteBytes(folder / "ding.wav", Ding());
  Saver saver;
  TGLDummyCube& world = saver.scene.World();
  auto& ball = Add<TGLSphere>(world, "Balle", {-2, 0.5f, 0});
  Colour(ball, 0.9f, 0.2f, 0.2f);
  auto& floor = Add<TGLCube>(world, "Sol", {0, -0.05f, 0});
  floor.Params = {6, 0.1f, 3};
  Colour(floor, 0.6f, 0.6f, 0.65f);
  saver.Save(folder / "Balle.bjt");
}

}  // namespace
}  // namespace zelmor

int main(int argc, char** argv) {
  // Exits with 2 on wrong usage and 1 on any exception.
  if (argc != 3) {
    std::cerr << "usage: make_examples FICHIERS_FOLDER TUTORIALS_FOLDER\n";
    return 2;
  }
  try {
    const std::filesystem::path files = argv[1];
    std::filesystem::create_directories(files);
    zelmor::Pictures(files);
    zelmor::House(files);
    zelmor::Teapots(files);
    zelmor::SolarSystem(files);
    // The tutorial's files go in an "Animation" folder under the tutorials folder.
    zelmor::AnimationTutorialFiles(std::filesystem::path(argv[2]) / "Animation");
  } catch (const std::exception& error) {
    std::cerr << "make_examples: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
