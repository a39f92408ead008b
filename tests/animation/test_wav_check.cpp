/*
 * Checks ParseWav on a fixture sound and on copies with bytes rewritten at fixed offsets: it must
 * give the format and where the samples lie, or refuse with a reason. LoadSound must keep a file's
 * bytes only when they pass, leaving the animation's sound as it was otherwise.
 */
#include "animation/obj_animation.h"
#include "animation/wav_check.h"
#include "animation_fixtures.h"
#include "base/file_error.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

// Gives v as four little-endian bytes, the way RIFF chunk sizes are stored: Le32(3) gives 03 00 00
// 00.
std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

TEST(WavCheck, ReadsTheFormatAndFindsTheSamples) {
  const std::string wav = test::MakeWav(6);
  std::string fault;
  const auto info = ParseWav(wav, &fault);
  ASSERT_TRUE(info) << fault;
  EXPECT_EQ(info->formatTag, 1);
  EXPECT_EQ(info->channels, 1);
  EXPECT_EQ(info->sampleRate, 8000u);
  EXPECT_EQ(info->bitsPerSample, 8);
  EXPECT_EQ(info->dataSize, 6u);
  EXPECT_EQ(wav.substr(info->dataOffset, 6), std::string(5, '\x80') + "x");

  // Chunks before fmt are passed over (odd sizes padded); a data size past the end is cut.
  std::string withList = wav;
  // The chunk declares 3 bytes, so a pad byte follows "abc"; inserted at offset 12 it sits right
  // after the RIFF header, ahead of fmt.
  withList.insert(12, "LIST" + Le32(3) + "abc" + '\0');
  EXPECT_TRUE(ParseWav(withList));
  std::string longData = wav;
  // Claims 1000 bytes of data; only the 6 actually present are kept.
  longData.replace(40, 4, Le32(1000));
  ASSERT_TRUE(ParseWav(longData));
  EXPECT_EQ(ParseWav(longData)->dataSize, 6u);
}

TEST(WavCheck, RefusesWhatIsNotARiffWaveSoundWithAClearReason) {
  const std::string wav = test::MakeWav(6);
  std::string noData = wav.substr(0, 36);
  // Header, then the bytes from 36 on, then bytes 12 to 35: the same chunks with data moved before
  // fmt.
  std::string dataFirst = wav.substr(0, 12) + wav.substr(36) + wav.substr(12, 24);
  std::string shortFmt = wav;
  shortFmt.replace(16, 4, Le32(8));
  std::string noChannels = wav;
  noChannels[22] = 0;
  struct Case {
    std::string bytes, fault;
  };
  for (const Case& c :
       {Case{"", "not a RIFF/WAVE file"}, Case{std::string("RIFF\0\0\0\0AVI ", 12), "not a RIFF"},
        Case{wav.substr(0, 12), "no \"fmt \" chunk"}, Case{noData, "no \"data\" chunk"},
        Case{dataFirst, "comes before the \"fmt \""}, Case{shortFmt, "too short"},
        Case{noChannels, "describes no samples"}, Case{wav.substr(0, 30), "too short"}}) {
    SCOPED_TRACE(c.fault);
    std::string fault;
    EXPECT_FALSE(ParseWav(c.bytes, &fault));
    // Only part of the message is matched, so the wording around the reason may change.
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
}

TEST(WavCheck, ChoosingAFileThatIsNotASoundIsRefusedAndChangesNothing) {
  test::TempDir dir;
  test::WriteFile(dir / "son.wav", test::MakeWav(4));
  test::WriteFile(dir / "image.wav", "\x89PNG\r\n\x1a\n");
  TObjAnimation a;
  a.LoadSound(dir / "son.wav", 1);
  EXPECT_EQ(a.NumFrameSon, 1);
  EXPECT_EQ(a.FichierSon, test::MakeWav(4));
  try {
    a.LoadSound(dir / "image.wav", 0);
    ADD_FAILURE() << "accepted";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), (dir / "image.wav").string());
    EXPECT_NE(e.fault().find("is not a WAV sound"), std::string::npos);
  }
  EXPECT_THROW(a.LoadSound(dir / "absent.wav", 0), FileError);
  // Neither the refused file nor the missing one replaced the sound loaded first.
  EXPECT_EQ(a.NumFrameSon, 1);
  EXPECT_EQ(a.FichierSon, test::MakeWav(4));
}

}  // namespace
}  // namespace zelmor
