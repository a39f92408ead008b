/*
 * Turns a window's reported geometry into a saved placement and converts placements to and from
 * their '|'-separated text. SetPlacementGeometry fills the position and size, PlacementToText
 * writes them, and ParsePlacement reads them back in the same field order. TextToPlacement
 * supplies a fallback when the text cannot be read.
 */
#include "settings/placement.h"

#include <charconv>
#include <limits>

#include "persistence/xml_text_utils.h"
#include "persistence/xml_values.h"

namespace zelmor {

namespace {

// Out-of-range values such as 3000000000 give empty rather than wrapping, and so does a token that
// is not a number.
std::optional<int> ToInt(std::string_view token) {
  try {
    const std::int64_t value = TextToInteger(token);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    return static_cast<int>(value);
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

void AppendInt(std::string& text, int value) {
  // Sixteen characters hold any 32-bit int, since "-2147483648" takes eleven, so result.ptr always
  // marks the end of the digits.
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

}  // namespace

void SetPlacementGeometry(TPlacement& placement, const WindowGeometry& window) {
  if (window.normal) {
    placement.Left = window.frameLeft;
    placement.Top = window.frameTop;
    placement.Width = window.width;
    placement.Height = window.height;
    return;
  }
  // The normal corner belongs to the client area, so the frame's offset is taken off: a normalLeft
  // of 108 with the client at 108 and the frame at 100 gives 100.
  placement.Left = window.normalLeft - (window.clientLeft - window.frameLeft);
  placement.Top = window.normalTop - (window.clientTop - window.frameTop);
  placement.Width = window.normalWidth;
  placement.Height = window.normalHeight;
}

std::string PlacementToText(const TPlacement& placement) {
  std::string text;
  // The order Top, Left, Width, Height must match the one ParsePlacement reads.
  for (const int value : {placement.Top, placement.Left, placement.Width, placement.Height}) {
    AppendInt(text, value);
    text += '|';
  }
  text += placement.Visible ? 'y' : 'n';
  return text;
}

std::optional<TPlacement> ParsePlacement(std::string_view text) {
  std::string rest(text);
  TPlacement placement;
  // Each NextToken call takes one field off the front of rest, in the order PlacementToText writes
  // them.
  for (int* field : {&placement.Top, &placement.Left, &placement.Width, &placement.Height}) {
    const std::optional<int> value = ToInt(NextToken("|", rest));
    if (!value) return std::nullopt;
    *field = *value;
  }
  // A window without area could never be seen or grabbed again.
  if (placement.Width < 1 || placement.Height < 1) return std::nullopt;
  // The rest normally starts with the '|' that ended the height.
  placement.Visible = rest.size() >= 2 && rest[1] == 'y';
  return placement;
}

TPlacement TextToPlacement(std::string_view text, const TPlacement& fallback) {
  return ParsePlacement(text).value_or(fallback);
}

}  // namespace zelmor
