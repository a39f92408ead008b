// The messages of the tutorial link: record layout, answers and the framing of the byte stream.

#include <gtest/gtest.h>

#include <string>

#include "platform/tutorial_protocol.h"

namespace zelmor {
namespace {

// Reads four bytes from offset as a little-endian value, byte i shifted by 8*i, so bytes 04 03 02
// 01 give 0x01020304; the cast through unsigned char keeps a high byte such as 0xF9 from
// sign-extending.
std::uint32_t U32At(const std::array<char, kTutorialRecordSize>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  return value;
}

TEST(TutorialRecord, FieldsSitAtTheirOffsetsLittleEndian) {
  TTutorialMessage message;
  message.Code = 25;
  message.Name1 = "FObjet";
  message.Name2 = "PopupMenu_Objet";
  message.Name3 = "mo_Cube";
  message.WindowHandle = 0x01020304;
  message.PercentX = -7;
  message.PercentY = 100;
  message.Sequence = 0x0A0B0C0D;
  message.State = kTargetDisabled;
  const auto bytes = EncodeRecord(message);
  EXPECT_EQ(U32At(bytes, 0), 25u);
  // Each name is a length byte followed by 255 text bytes, so the names start 256 apart, at 4, 260
  // and 516, and the window handle follows at 772.
  EXPECT_EQ(bytes[4], 6);
  EXPECT_EQ(std::string(&bytes[5], 6), "FObjet");
  EXPECT_EQ(bytes[260], 15);
  EXPECT_EQ(std::string(&bytes[261], 15), "PopupMenu_Objet");
  EXPECT_EQ(bytes[516], 7);
  EXPECT_EQ(std::string(&bytes[517], 7), "mo_Cube");
  EXPECT_EQ(U32At(bytes, 772), 0x01020304u);
  // PercentX of -7 is stored as its two's-complement pattern, 0xFFFFFFF9.
  EXPECT_EQ(U32At(bytes, 780), 0xFFFFFFF9u);
  EXPECT_EQ(U32At(bytes, 784), 100u);
  // The request's number and the answer's state sit in bytes the older layout leaves unused.
  EXPECT_EQ(U32At(bytes, 776), 0x0A0B0C0Du);
  // The disabled state is written as 3, and the four bytes at 792 stay zero.
  EXPECT_EQ(U32At(bytes, 788), 3u);
  EXPECT_EQ(U32At(bytes, 792), 0u);
  // Decoding the encoded bytes must give back an equal message, so every field set above
  // round-trips.
  EXPECT_EQ(DecodeRecord(std::string_view(bytes.data(), bytes.size())), message);
}

TEST(TutorialRecord, LongNamesAreCutTo255AndBytesPastALengthAreIgnored) {
  TTutorialMessage message;
  message.Code = 1;
  message.Name1 = std::string(300, 'a');
  auto bytes = EncodeRecord(message);
  // The 300 characters are cut to 255, the most a one-byte length can hold.
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 255);
  // Garbage after a short string's length, as another writer may leave it.
  message.Name2 = "ab";
  bytes = EncodeRecord(message);
  // Byte 263 lies just past "ab" (length at 260, text at 261 and 262), so the decoder must leave
  // it out of the name.
  bytes[263] = 'z';
  const auto decoded = DecodeRecord(std::string_view(bytes.data(), bytes.size()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Name1, std::string(255, 'a'));
  EXPECT_EQ(decoded->Name2, "ab");
}

TEST(TutorialRecord, OnlyExactSizesDecode) {
  const std::string record(kTutorialRecordSize, '\0');
  EXPECT_TRUE(DecodeRecord(record));
  // One byte too many or too few fails, so a record decodes only at exactly kTutorialRecordSize
  // bytes.
  EXPECT_FALSE(DecodeRecord(record + "x"));
  EXPECT_FALSE(DecodeRecord(record.substr(1)));
  EXPECT_FALSE(DecodeAnswer(std::string(7, '\0')));
  const auto notice = EncodeAnswer({kF5NoticeX, kF5NoticeY});
  const auto answer = DecodeAnswer(std::string_view(notice.data(), notice.size()));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->IsF5Notice());
  // The notice's X value fills the answer's first four bytes, little-endian.
  EXPECT_EQ(std::string(notice.data(), 4), std::string("\xFE\xFF\xFF\xFF", 4));
}

TEST(FrameReader, FramesSplitAnywhereComeOutWhole) {
  // The empty frame checks a zero-length body, and the 796-byte one a long body, both split across
  // many feeds.
  const std::string stream = Frame("first") + Frame("") + Frame(std::string(796, 'r'));
  FrameReader reader;
  std::vector<std::string> frames;
  // One byte at a time: every split point of headers and bodies.
  for (char byte : stream)
    for (std::string& frame : reader.Feed(std::string_view(&byte, 1)))
      frames.push_back(std::move(frame));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], "first");
  EXPECT_EQ(frames[1], "");
  EXPECT_EQ(frames[2], std::string(796, 'r'));
  // Zero pending means no partial header or body is kept once the last frame is out.
  EXPECT_EQ(reader.Pending(), 0u);
}

TEST(FrameReader, AnOversizedFrameIsPassedOverWithoutBeingHeld) {
  FrameReader reader;
  const std::string big = Frame(std::string(100000, 'x'));
  // Fed in pieces, the reader never holds more than a header.
  for (std::size_t at = 0; at < big.size(); at += 4096) {
    EXPECT_TRUE(reader.Feed(std::string_view(big).substr(at, 4096)).empty());
    // At most four bytes pending means only a partial header is kept while the oversized body is
    // passed over.
    EXPECT_LE(reader.Pending(), 4u);
  }
  // After the skipped frame the reader is back in step: two frames fed in one piece both come out
  // whole and in order.
  const auto frames = reader.Feed(Frame("after") + Frame("again"));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], "after");
  EXPECT_EQ(frames[1], "again");
}

}  // namespace
}  // namespace zelmor
