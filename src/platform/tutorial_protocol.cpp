/*
 * Packs tutorial messages into fixed-size little-endian records and answers, and frames them on a
 * stream. A record holds an int code, then three 256-byte length-prefixed name slots, then five
 * ints. Frame puts a 4-byte length before a payload, and FrameReader::Feed splits arriving bytes
 * back into payloads across calls, skipping frames that are too large.
 */
#include "platform/tutorial_protocol.h"

#include <algorithm>
#include <cstring>

#include "base/byte_io.h"

namespace zelmor {
namespace {

// Each name slot is 256 bytes, so the names start at 4, 260 and 516 and the ints follow from 772
// in 4-byte steps; the sequence sits before the percentages.
constexpr std::size_t kName1 = 4;
constexpr std::size_t kName2 = 260;
constexpr std::size_t kName3 = 516;
constexpr std::size_t kWindowHandle = 772;
constexpr std::size_t kSequence = 776;
constexpr std::size_t kPercentX = 780;
constexpr std::size_t kPercentY = 784;
constexpr std::size_t kState = 788;
constexpr std::size_t kShortStringSize = 256;

void PutInt(char* out, std::uint32_t value) {
  StoreLittleEndian(out, value, 4);
}

std::uint32_t GetUint(const char* in) {
  return LoadU32(std::string_view(in, 4));
}

std::int32_t GetInt(const char* in) {
  return static_cast<std::int32_t>(GetUint(in));
}

// Text longer than 255 bytes is cut so its length fits the one prefix byte; the rest of the slot
// keeps the zeros of the caller's array.
void PutShortString(char* out, std::string_view text) {
  const std::size_t length = std::min<std::size_t>(text.size(), kShortStringSize - 1);
  out[0] = static_cast<char>(length);
  std::memcpy(out + 1, text.data(), length);
}

// The length byte is read unsigned, so at most 255 bytes follow and they stay inside the 256-byte
// slot.
std::string GetShortString(const char* in) {
  const auto length = static_cast<unsigned char>(in[0]);
  return std::string(in + 1, length);
}

}  // namespace

std::array<char, kTutorialRecordSize> EncodeRecord(const TTutorialMessage& message) {
  std::array<char, kTutorialRecordSize> bytes{};
  PutInt(bytes.data(), static_cast<std::uint32_t>(message.Code));
  PutShortString(bytes.data() + kName1, message.Name1);
  PutShortString(bytes.data() + kName2, message.Name2);
  PutShortString(bytes.data() + kName3, message.Name3);
  PutInt(bytes.data() + kWindowHandle, static_cast<std::uint32_t>(message.WindowHandle));
  PutInt(bytes.data() + kPercentX, static_cast<std::uint32_t>(message.PercentX));
  PutInt(bytes.data() + kPercentY, static_cast<std::uint32_t>(message.PercentY));
  PutInt(bytes.data() + kSequence, static_cast<std::uint32_t>(message.Sequence));
  PutInt(bytes.data() + kState, static_cast<std::uint32_t>(message.State));
  return bytes;
}

std::optional<TTutorialMessage> DecodeRecord(std::string_view bytes) {
  // Any other size, an empty view included, is refused, so no read can go past the end.
  if (bytes.size() != kTutorialRecordSize) return std::nullopt;
  const char* data = bytes.data();
  TTutorialMessage message;
  message.Code = GetInt(data);
  message.Name1 = GetShortString(data + kName1);
  message.Name2 = GetShortString(data + kName2);
  message.Name3 = GetShortString(data + kName3);
  message.WindowHandle = GetInt(data + kWindowHandle);
  message.PercentX = GetInt(data + kPercentX);
  message.PercentY = GetInt(data + kPercentY);
  message.Sequence = GetInt(data + kSequence);
  message.State = GetInt(data + kState);
  return message;
}

TTutorialMessage AnswerRecord(std::int32_t sequence, TargetState state,
                              std::optional<TutorialAnswer> point) {
  TTutorialMessage record;
  record.Code = kCodeAnswer;
  record.Sequence = sequence;
  record.State = state;
  // Coordinates are copied only for found or disabled targets; any other state keeps the record's
  // default percentages.
  if (point && (state == kTargetFound || state == kTargetDisabled)) {
    record.PercentX = point->X;
    record.PercentY = point->Y;
  }
  return record;
}

std::array<char, kTutorialAnswerSize> EncodeAnswer(TutorialAnswer answer) {
  std::array<char, kTutorialAnswerSize> bytes{};
  PutInt(bytes.data(), static_cast<std::uint32_t>(answer.X));
  PutInt(bytes.data() + 4, static_cast<std::uint32_t>(answer.Y));
  return bytes;
}

std::optional<TutorialAnswer> DecodeAnswer(std::string_view bytes) {
  if (bytes.size() != kTutorialAnswerSize) return std::nullopt;
  return TutorialAnswer{GetInt(bytes.data()), GetInt(bytes.data() + 4)};
}

std::string Frame(std::string_view payload) {
  std::string frame(4, '\0');
  PutInt(frame.data(), static_cast<std::uint32_t>(payload.size()));
  frame.append(payload);
  return frame;
}

std::vector<std::string> FrameReader::Feed(std::string_view bytes) {
  std::vector<std::string> frames;
  auto take = [&bytes, this](std::size_t wanted) {
    const std::size_t taken = std::min(wanted, bytes.size());
    buffer_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
  };
  while (!bytes.empty()) {
    // skip_ counts the bytes still to discard from an oversized frame, which may span many Feed
    // calls.
    if (skip_ > 0) {
      const auto passed = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, bytes.size()));
      skip_ -= passed;
      bytes.remove_prefix(passed);
      continue;
    }
    // Only a header or one frame of at most maxFrame_ bytes is ever held.
    if (buffer_.size() < 4) {
      take(4 - buffer_.size());
      if (buffer_.size() < 4) break;
      const std::uint32_t size = GetUint(buffer_.data());
      // The header is dropped and the body skipped: with maxFrame_ 100, a header giving 5000
      // discards the next 5000 bytes, and reading resumes at the header after them.
      if (size > maxFrame_) {
        skip_ = size;
        buffer_.clear();
        continue;
      }
    }
    const std::size_t total = 4 + static_cast<std::size_t>(GetUint(buffer_.data()));
    take(total - buffer_.size());
    // A partial frame stays in buffer_ until later calls complete it.
    if (buffer_.size() == total) {
      frames.push_back(buffer_.substr(4));
      buffer_.clear();
    }
  }
  return frames;
}

}  // namespace zelmor
