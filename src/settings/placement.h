#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// Where a floating window stands on the screen, in pixels, and whether it is open.
struct TPlacement {
  bool Visible = false;
  int Top = 0;
  int Left = 0;
  int Width = 0;
  int Height = 0;

  friend bool operator==(const TPlacement&, const TPlacement&) = default;
};

// "Top|Left|Width|Height|y", or "|n" at the end for a closed window: "144|6|220|220|y".
std::string PlacementToText(const TPlacement& placement);

// Reads a placement text: four integers cut by NextToken on '|' (so empty fields are skipped),
// then visible when the second character of the rest is 'y'. Empty when the text does not start
// with four integers or gives a width or height below 1 (a hand-edited file).
std::optional<TPlacement> ParsePlacement(std::string_view text);

// ParsePlacement, or `fallback` when the text is not a usable placement.
TPlacement TextToPlacement(std::string_view text, const TPlacement& fallback);

}  // namespace zelmor
