#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The messages between the editor and the tutorial player. Plain C++: the player program
// compiles this file too.

namespace zelmor {

// A record as it travels: 796 bytes, little-endian.
inline constexpr std::size_t kTutorialRecordSize = 796;
// An answer or a notice: two little-endian int32, x then y.
inline constexpr std::size_t kTutorialAnswerSize = 8;
// The notice the editor sends while F5 is held.
inline constexpr std::int32_t kF5NoticeX = -2;
inline constexpr std::int32_t kF5NoticeY = 0;

// Codes of the records. The editor sends 0 (greeting, with its process id), 1 (play the
// tutorial file Name1) and 2 (an answer, below); the player sends the others and 0 when it ends.
enum TutorialCode : std::int32_t {
  kCodeGreeting = 0,
  kCodePlayFile = 1,
  kCodeAnswer = 2,  // editor to player: the answer to the request numbered Sequence
  kCodePlayerEnds = 0,
  kCodeFormCorner = 1,       // top-left corner of form Name1's client area
  kCodeFormWindow = 2,       // (native window id of form Name1, 0)
  kCodeDataFolder = 10,      // the tutorial's data folder, Name1, relative to the program folder
  kCodeControl = 20,         // centre of control Name2 of form Name1
  kCodeControlPoint = 21,    // the point at PercentX, PercentY of that control
  kCodeMenuItem = 22,        // (0, visible index of item Name3 of menu Name2)
  kCodeSubmenuItem = 23,     // the same in the submenu of menu item Name2
  kCodePopupItem = 24,       // centre of item Name3 of pop-up menu Name2, while it is on show
  kCodePopupItemPoint = 25,  // the point at PercentX, PercentY of that item
};

// What the editor found for a request that carries a sequence number: the answer record's
// State. A found or disabled target comes with its point (PercentX, PercentY).
enum TargetState : std::int32_t {
  kTargetFound = 0,
  kTargetMissing = 1,   // no such form, control or item, or a pop-up menu not on show
  kTargetHidden = 2,    // it exists but is not on show
  kTargetDisabled = 3,  // on show but disabled
};

// A player that numbers its requests (Sequence, in bytes the older layout leaves unused) gets
// every answer as a record echoing the number, found or not, so it can tell a late answer from
// the one it waits for. A request numbered 0 gets the bare answer, and none when not found.
struct TTutorialMessage {
  std::int32_t Code = 0;
  // Short strings: at most 255 single-byte characters each (longer ones are cut).
  std::string Name1;
  std::string Name2;
  std::string Name3;
  std::int32_t WindowHandle = 0;  // a process id here
  std::int32_t PercentX = 0;
  std::int32_t PercentY = 0;
  std::int32_t Sequence = 0;  // offset 776: a request's number, echoed by its answer record
  std::int32_t State = 0;     // offset 788: TargetState of an answer record
  friend bool operator==(const TTutorialMessage&, const TTutorialMessage&) = default;
};

// The 796 bytes of a record; unused bytes are zero.
std::array<char, kTutorialRecordSize> EncodeRecord(const TTutorialMessage& message);
// A record from exactly 796 bytes; none for any other size. Bytes of a short string past its
// length are ignored.
std::optional<TTutorialMessage> DecodeRecord(std::string_view bytes);

struct TutorialAnswer {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool IsF5Notice() const { return X == kF5NoticeX && Y == kF5NoticeY; }
  friend bool operator==(const TutorialAnswer&, const TutorialAnswer&) = default;
};
std::array<char, kTutorialAnswerSize> EncodeAnswer(TutorialAnswer answer);
std::optional<TutorialAnswer> DecodeAnswer(std::string_view bytes);

// The answer record to a numbered request; the point of a found or disabled target in PercentX
// and PercentY (the others carry none).
TTutorialMessage AnswerRecord(std::int32_t sequence, TargetState state,
                              std::optional<TutorialAnswer> point);

// A message on the socket: its byte count as a little-endian uint32, then the bytes.
std::string Frame(std::string_view payload);

// Cuts a byte stream into frames. A frame longer than the largest message of the link is not
// kept: its bytes are passed over as they come, so a stray or hostile peer can neither grow the
// buffer nor make the reader lose its place.
class FrameReader {
 public:
  explicit FrameReader(std::size_t maxFrame = kTutorialRecordSize) : maxFrame_(maxFrame) {}
  // Adds bytes and returns the frames they complete, oversized ones left out.
  std::vector<std::string> Feed(std::string_view bytes);
  // Bytes held for a frame not yet complete.
  std::size_t Pending() const { return buffer_.size(); }

 private:
  std::size_t maxFrame_;
  std::string buffer_;
  std::uint64_t skip_ = 0;
};

}  // namespace zelmor
