// WAV sounds converted for an audio track, and the track's timing.
#include <gtest/gtest.h>

#include "media/pcm_sound.h"
#include "media/wav_fixture.h"

namespace zelmor {
namespace {

// Each case asks for a track rate and channel count unlike or like the file's. 48000 Hz stereo
// goes to 8000 Hz mono, 11025 Hz is doubled to 22050 Hz, and mono at 16000 Hz becomes stereo.
TEST(PcmSound, EveryPcmLayoutDecodesToTheTrackFormat) {
  struct Case {
    int rate, channels, bits;
    bool floating;
    int trackRate, trackChannels;
  } cases[] = {
      {8000, 1, 8, false, 8000, 1},   {11025, 2, 16, false, 22050, 2},
      {48000, 2, 24, false, 8000, 1}, {16000, 1, 32, false, 16000, 2},
      {44100, 2, 32, true, 44100, 2},
  };
  for (const auto& c : cases) {
    const std::string context = std::to_string(c.bits) + " bits at " + std::to_string(c.rate);
    // 0.1 s of silence, then 0.2 s of a half-amplitude square wave.
    auto sound = DecodeWav(test::ToneWav(c.rate, c.channels, c.bits, 0.1, 0.2, c.floating),
                           c.trackRate, c.trackChannels);
    ASSERT_TRUE(sound) << context;
    EXPECT_EQ(sound->channels, c.trackChannels);
    // The length is in track frames. For example, 0.3 s at 22050 Hz is 6615 frames, with one frame
    // of slack.
    EXPECT_NEAR(static_cast<double>(sound->Frames()), 0.3 * c.trackRate, 1.0) << context;
    // The check stops at 0.09 s, short of the tone's start at 0.1 s, leaving room for resampling
    // to spread it. It is counted in samples, hence times the channels.
    const auto silentEnd = static_cast<std::size_t>(0.09 * c.trackRate) * c.trackChannels;
    for (std::size_t i = 0; i < silentEnd; ++i) ASSERT_LE(std::abs(sound->samples[i]), 200);
    int peak = 0;
    for (auto s : sound->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // Half of 16-bit full scale is 16384.
    EXPECT_NEAR(peak, 16384, 400) << context;
  }
}

TEST(PcmSound, OtherEncodingsAreRefusedWithAReason) {
  std::string wav = test::ToneWav(8000, 1, 16, 0.0, 0.1);
  // In a WAV header, byte 20 is the low byte of the fmt chunk's format tag.
  wav[20] = 2;  // the format tag: ADPCM
  std::string fault;
  EXPECT_FALSE(DecodeWav(wav, 8000, 1, &fault));
  EXPECT_NE(fault.find("not PCM"), std::string::npos) << fault;
  // A header with no chunks after WAVE is refused too, with some reason given.
  EXPECT_FALSE(DecodeWav("RIFF....WAVE", 8000, 1, &fault));
  EXPECT_FALSE(fault.empty());
}

// Render's argument is the frame to render up to, appended to out, so 8 then 20 give 20 samples.
// The ones start at 5 and are cut at 13 by the twos, which end at 17, after which silence follows.
TEST(SoundTrack, ASoundThatStartsCutsTheOnePlaying) {
  auto ones = std::make_shared<PcmSound>(PcmSound{100, 1, std::vector<std::int16_t>(10, 1)});
  auto twos = std::make_shared<PcmSound>(PcmSound{100, 1, std::vector<std::int16_t>(4, 2)});
  SoundTrack track(100, 1);
  track.Start(twos, 13);
  track.Start(ones, 5);
  std::vector<std::int16_t> out;
  track.Render(8, out);
  track.Render(20, out);
  const std::vector<std::int16_t> expected{0, 0, 0, 0, 0, 1, 1, 1, 1, 1,
                                           1, 1, 1, 2, 2, 2, 2, 0, 0, 0};
  EXPECT_EQ(out, expected);
  // A start already passed plays the rest of its sound.
  track.Start(ones, 15);
  out.clear();
  track.Render(26, out);
  EXPECT_EQ(out, (std::vector<std::int16_t>{1, 1, 1, 1, 1, 0}));
}

}  // namespace
}  // namespace zelmor
