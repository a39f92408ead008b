#pragma once

#include <string_view>

namespace zelmor {

// The operating system's sound service as the animations need it.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts playing a WAV image and returns at once; a sound already playing is replaced. The
  // bytes are copied: the caller may free them as soon as the call returns.
  virtual void Play(std::string_view wav) = 0;
  virtual void StopAll() = 0;
};

// Plays nothing: batch runs, tests, machines without audio.
class SilentSoundOutput final : public SoundOutput {
 public:
  void Play(std::string_view) override {}
  void StopAll() override {}
};

}  // namespace zelmor
