#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// A sound as an audio track holds it: interleaved signed 16-bit samples.
struct PcmSound {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;

  std::int64_t Frames() const {
    return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
  }
};

// The rate and channel count a WAV image plays at; nothing when it is not a readable WAV.
struct PcmFormat {
  int rate = 0;
  int channels = 0;
};
std::optional<PcmFormat> WavFormat(std::string_view wav);

// The samples of a WAV image (integer PCM of 8 to 32 bits, or float), converted to `rate` and
// `channels` (1 or 2). Nothing, with `fault` set, for bytes that are no WAV or another encoding.
std::optional<PcmSound> DecodeWav(std::string_view wav, int rate, int channels,
                                  std::string* fault = nullptr);

// An audio track being written: sounds start at given sample positions, one at a time (a sound
// that starts cuts the one still playing, as the editor's sound service does), silence
// elsewhere.
class SoundTrack {
 public:
  SoundTrack(int rate, int channels) : rate_(rate), channels_(channels) {}

  int Rate() const { return rate_; }
  int Channels() const { return channels_; }
  // Samples (per channel) rendered so far.
  std::int64_t Position() const { return position_; }

  // The sound (in the track's rate and channels) plays from sample `at` on; a start already
  // passed plays the rest of the sound from the current position.
  void Start(std::shared_ptr<const PcmSound> sound, std::int64_t at);
  // Appends the interleaved samples from the current position up to `end` to `out`.
  void Render(std::int64_t end, std::vector<std::int16_t>& out);

 private:
  struct Playing {
    std::shared_ptr<const PcmSound> sound;
    std::int64_t at = 0;
  };
  int rate_, channels_;
  std::int64_t position_ = 0;
  Playing current_;
  std::vector<Playing> pending_;  // by start, earliest first
};

}  // namespace zelmor
