#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/obj_animations.h"
#include "animation/sound_output.h"
#include "scene/primitives.h"
#include "world/main_scene.h"

namespace zelmor::test {

// Records what the model asks of the sound service.
struct RecordingSound : SoundOutput {
  std::vector<std::string> played;
  int stops = 0;
  void Play(std::string_view wav) override { played.emplace_back(wav); }
  void StopAll() override { ++stops; }
};

// A small PCM WAV image: mono, 8 kHz, 8 bits, `samples` bytes of silence and a tag byte.
inline std::string MakeWav(std::size_t samples = 6, char tag = 'x') {
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  std::string data(samples, '\x80');
  if (!data.empty()) data.back() = tag;
  std::string fmt = u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
  std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" +
                     u32(static_cast<std::uint32_t>(data.size())) + data;
  if (data.size() % 2) body += '\0';
  return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

inline float X(const TGLBaseSceneObject& o) {
  return o.Position.X();
}

// A world of three objects: Cube1 (a cube), Groupe (a dummy cube, no material) holding Sphere1,
// and Cone1; and an animation model over it with a recording sound.
struct AnimatedWorld {
  MainScene scene;
  RecordingSound sound;
  TObjAnimations model{scene.World(), &sound};
  TGLCube& cube = Add<TGLCube>(scene.World(), "Cube1");
  TGLDummyCube& group = Add<TGLDummyCube>(scene.World(), "Groupe");
  TGLSphere& sphere = Add<TGLSphere>(group, "Sphere1");
  TGLCone& cone = Add<TGLCone>(scene.World(), "Cone1");

  template <class T>
  static T& Add(TGLBaseSceneObject& parent, const char* name) {
    T& o = parent.AddNewChild<T>();
    o.Name = name;
    return o;
  }

  // Appends a frame capturing the whole world to the animation.
  TObjFrame& CaptureFrame(int animation, int duree = 1000) {
    TObjFrame& f = model.Animations[static_cast<std::size_t>(animation)].Frames.emplace_back();
    f.Duree = duree;
    for (const auto& child : scene.World().Children()) f.AddObject(*child);
    return f;
  }
};

}  // namespace zelmor::test
