/*
 * Builds a whole RIFF WAV file in memory, low byte first: a 16-byte fmt chunk tagged 1 for integer
 * PCM or 3 for IEEE float, then a data chunk of interleaved frames in which every channel carries
 * the same value.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace zelmor::test {

// A WAV image: `seconds` of silence, then `toneSeconds` of a square wave at half amplitude.
// bits 8, 16, 24 or 32 (integer PCM), or 32 with `floating`.
inline std::string ToneWav(int rate, int channels, int bits, double seconds, double toneSeconds,
                           bool floating = false) {
  auto u16 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  };
  auto u32 = [&](std::uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
  const int bytes = bits / 8;
  // Lengths round to whole frames: 0.15 s at 22050 Hz gives lround(3307.5) = 3308 silent frames.
  const auto silent = static_cast<long>(std::lround(seconds * rate));
  const auto frames = silent + static_cast<long>(std::lround(toneSeconds * rate));
  std::string data;
  for (long f = 0; f < frames; ++f) {
    // The wave flips every 10 frames, a period of 20 frames, or 1102.5 Hz at 22050 Hz.
    const double v = f < silent ? 0.0 : ((f / 10) % 2 ? 0.5 : -0.5);
    for (int c = 0; c < channels; ++c) {
      if (floating) {
        const float x = static_cast<float>(v);
        char raw[4];
        std::memcpy(raw, &x, 4);
        data.append(raw, 4);
      } else if (bytes == 1) {
        // 8-bit PCM is unsigned around 128, so 0.5 becomes 192 and -0.5 becomes 65.
        data += static_cast<char>(static_cast<int>(std::lround(128 + v * 127)));
      } else {
        // Signed samples scale to the largest positive value, so 16 bits give 16384 and -16384,
        // written low byte first in two's complement.
        const auto scaled = static_cast<std::int64_t>(std::llround(v * ((1LL << (bits - 1)) - 1)));
        for (int b = 0; b < bytes; ++b) data += static_cast<char>((scaled >> (8 * b)) & 0xFF);
      }
    }
  }
  const std::string format = u16(floating ? 3 : 1) + u16(static_cast<std::uint32_t>(channels)) +
                             u32(static_cast<std::uint32_t>(rate)) +
                             u32(static_cast<std::uint32_t>(rate * channels * bytes)) +
                             u16(static_cast<std::uint32_t>(channels * bytes)) +
                             u16(static_cast<std::uint32_t>(bits));
  std::string body = "WAVE" + std::string("fmt ") + u32(16) + format + "data" +
                     u32(static_cast<std::uint32_t>(data.size())) + data;
  // RIFF chunks have even length; the pad byte counts in the RIFF size but not in the data size.
  if (data.size() % 2) body += '\0';
  return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

}  // namespace zelmor::test
