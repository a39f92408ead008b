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

// A window as the window system reports it, in screen pixels.
struct WindowGeometry {
  // Neither maximised nor minimised.
  bool normal = true;
  // The frame's corner (what move() takes) and the client area's corner.
  int frameLeft = 0, frameTop = 0;
  int clientLeft = 0, clientTop = 0;
  // The client area's size as it stands (what resize() takes).
  int width = 0, height = 0;
  // The client area the window goes back to when restored.
  int normalLeft = 0, normalTop = 0, normalWidth = 0, normalHeight = 0;
};

// Sets Top, Left, Width and Height (not Visible) so that a window reopens where it stood: the
// frame's corner and the client area's size. A maximised or minimised window gives its normal
// geometry, whose corner is the client area's and so is moved up and left by the frame's offset.
void SetPlacementGeometry(TPlacement& placement, const WindowGeometry& window);

// "Top|Left|Width|Height|y", or "|n" at the end for a closed window: "144|6|220|220|y".
std::string PlacementToText(const TPlacement& placement);

// Reads a placement text: four integers cut by NextToken on '|' (so empty fields are skipped),
// then visible when the second character of the rest is 'y'. Empty when the text does not start
// with four integers or gives a width or height below 1 (a hand-edited file).
std::optional<TPlacement> ParsePlacement(std::string_view text);

// ParsePlacement, or `fallback` when the text is not a usable placement.
TPlacement TextToPlacement(std::string_view text, const TPlacement& fallback);

}  // namespace zelmor
