/*
 * Decodes WAV images into 16-bit PCM at a track's rate and channel count, and plays started sounds
 * into one track. ParseWav supplies the layout. DecodeWav reads each frame through Sample, mixes
 * the channels, then resamples linearly and rounds to int16. SoundTrack keeps waiting sounds in
 * pending_ by start time and the playing one in current_. Render walks the track in stretches that
 * end at the next start, copying the current sound's samples and filling the rest with silence, so
 * Position only grows.
 */
#include "media/pcm_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/wav_check.h"
#include "base/byte_io.h"

namespace zelmor {

namespace {

// The WAV format tags for integer PCM and IEEE float.
constexpr std::uint16_t kPcm = 1, kFloat = 3;

// One sample of the WAV as a value from -1 to 1.
double Sample(const unsigned char* p, std::uint16_t encoding, int bytes) {
  // Non-finite float samples become silence, so a NaN cannot spread through the mix and the
  // interpolation.
  if (encoding == kFloat) {
    if (bytes == 4) {
      float f;
      std::memcpy(&f, p, 4);
      return std::isfinite(f) ? f : 0.0;
    }
    double d;
    std::memcpy(&d, p, 8);
    return std::isfinite(d) ? d : 0.0;
  }
  // 8-bit WAV is unsigned with 128 as zero: 0 gives -1 and 255 gives about 0.99.
  if (bytes == 1) return (static_cast<int>(p[0]) - 128) / 128.0;
  // Little-endian signed integer of 2 to 4 bytes, its sign taken from the top byte.
  const auto value = static_cast<std::uint32_t>(LoadLittleEndian(
      std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(bytes)),
      static_cast<std::size_t>(bytes)));
  const int bits = 8 * bytes;
  std::int64_t signedValue = value;
  // Sign extension: the 16-bit value 0xFFFF has its top bit set, so 65535 - 65536 = -1, and -1 /
  // 32768 is just below zero.
  if (value & (1u << (bits - 1))) signedValue -= std::int64_t{1} << bits;
  return static_cast<double>(signedValue) / static_cast<double>(std::int64_t{1} << (bits - 1));
}

std::int16_t ToInt16(double v) {
  // Clamped, then scaled by 32767 and rounded, so 1.0 gives 32767 and -1.0 gives -32767.
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

}  // namespace

std::optional<PcmFormat> WavFormat(std::string_view wav) {
  std::optional<WavInfo> info = ParseWav(wav);
  if (!info) return std::nullopt;
  return PcmFormat{static_cast<int>(info->sampleRate), info->channels};
}

std::optional<PcmSound> DecodeWav(std::string_view wav, int rate, int channels,
                                  std::string* fault) {
  std::optional<WavInfo> info = ParseWav(wav, fault);
  if (!info) return std::nullopt;
  // Bits are rounded up to whole bytes: 24 gives 3 and 12 gives 2.
  const int bytes = (info->bitsPerSample + 7) / 8;
  const bool integer = info->encoding == kPcm && bytes >= 1 && bytes <= 4;
  const bool floating = info->encoding == kFloat && (bytes == 4 || bytes == 8);
  if (!integer && !floating) {
    if (fault)
      *fault = "the sound's encoding " + std::to_string(info->encoding) + " at " +
               std::to_string(info->bitsPerSample) + " bits is not PCM";
    return std::nullopt;
  }
  // blockAlign must hold one sample for every channel. A larger block is allowed, and its extra
  // bytes are skipped.
  if (info->blockAlign < info->channels * bytes || rate <= 0 || channels < 1 || channels > 2) {
    if (fault) *fault = "the sound's sample layout is inconsistent";
    return std::nullopt;
  }

  // Each source frame mixed to the track's channels: mono is the mean, stereo the first two.
  const std::size_t frames = info->dataSize / info->blockAlign;
  const auto* data = reinterpret_cast<const unsigned char*>(wav.data()) + info->dataOffset;
  const int sourceChannels = info->channels;
  std::vector<double> mixed(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f) {
    const unsigned char* frame = data + f * info->blockAlign;
    const double first = Sample(frame, info->encoding, bytes);
    // For a mono source, second repeats first, so stereo output carries the same sample on both
    // sides.
    const double second = sourceChannels > 1 ? Sample(frame + bytes, info->encoding, bytes) : first;
    if (channels == 2) {
      mixed[2 * f] = first;
      mixed[2 * f + 1] = second;
    } else {
      // Mono output averages every source channel, not just the first two.
      double sum = 0;
      for (int c = 0; c < sourceChannels; ++c)
        sum += Sample(frame + c * bytes, info->encoding, bytes);
      mixed[f] = sum / sourceChannels;
    }
  }

  // Linear interpolation to the track's rate.
  PcmSound sound{rate, channels, {}};
  // Source frames per output frame: 44100 to 22050 gives 2, so every other source frame is taken.
  const double step = static_cast<double>(info->sampleRate) / rate;
  // Rounded up: 5 frames at step 2 give 3 outputs, at positions 0, 2 and 4.
  const auto outFrames =
      frames == 0 ? std::size_t{0}
                  : static_cast<std::size_t>(std::ceil(static_cast<double>(frames) / step));
  sound.samples.resize(outFrames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < outFrames; ++i) {
    const double position = static_cast<double>(i) * step;
    // Both indexes are clamped to the last frame, so the final outputs hold the last value instead
    // of reading past the end.
    const auto i0 = std::min(static_cast<std::size_t>(position), frames - 1);
    const std::size_t i1 = std::min(i0 + 1, frames - 1);
    const double t = position - static_cast<double>(i0);
    for (int c = 0; c < channels; ++c) {
      const double a = mixed[i0 * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
      const double b = mixed[i1 * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
      sound.samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          ToInt16(a + (b - a) * t);
    }
  }
  return sound;
}

void SoundTrack::Start(std::shared_ptr<const PcmSound> sound, std::int64_t at) {
  if (!sound) return;
  Playing playing{std::move(sound), at};
  // upper_bound puts a new sound after any with the same start. Render takes them in this order,
  // so of equal starts the last one started plays.
  auto later = std::upper_bound(pending_.begin(), pending_.end(), at,
                                [](std::int64_t t, const Playing& p) { return t < p.at; });
  pending_.insert(later, std::move(playing));
}

void SoundTrack::Render(std::int64_t end, std::vector<std::int16_t>& out) {
  const auto channels = static_cast<std::size_t>(channels_);
  // Each pass covers one stretch, up to end or the next pending start, whichever comes first.
  while (position_ < end) {
    // A sound whose start has come takes over.
    while (!pending_.empty() && pending_.front().at <= position_) {
      current_ = std::move(pending_.front());
      pending_.erase(pending_.begin());
    }
    const std::int64_t stop = pending_.empty() ? end : std::min(end, pending_.front().at);
    std::int64_t from = position_;
    if (current_.sound) {
      const PcmSound& sound = *current_.sound;
      // Example: a sound due at 100 reached at position 150 plays from its frame 50 on.
      const std::int64_t offset = position_ - current_.at;
      const std::int64_t available = std::max<std::int64_t>(0, sound.Frames() - offset);
      const std::int64_t count = std::min(available, stop - position_);
      if (count > 0) {
        const auto begin = sound.samples.begin() +
                           static_cast<std::ptrdiff_t>(static_cast<std::size_t>(offset) * channels);
        out.insert(out.end(), begin,
                   begin + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(count) * channels));
        from += count;
      }
      // A finished sound is dropped, so later stretches write silence.
      if (offset + count >= sound.Frames()) current_.sound.reset();
    }
    // Zeros fill the part of the stretch that no sound covered: all of it with no sound, or what
    // lies past the sound's end.
    out.insert(out.end(), static_cast<std::size_t>(stop - from) * channels, std::int16_t{0});
    position_ = stop;
  }
}

}  // namespace zelmor
