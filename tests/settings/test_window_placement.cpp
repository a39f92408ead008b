#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/placement.h"

namespace zelmor {
namespace {

struct ParseCase {
  std::string text;
  std::optional<TPlacement> expected;
};

TEST(Placement, ParsesTheTextForms) {
  const ParseCase cases[] = {
      {"144|6|220|220|y", TPlacement{true, 144, 6, 220, 220}},
      {"10|20|30|40|n", TPlacement{false, 10, 20, 30, 40}},
      // Empty fields are skipped, never read as numbers.
      {"10||20|30|40|y", TPlacement{true, 10, 20, 30, 40}},
      {"|10|20|30|40|y", TPlacement{true, 10, 20, 30, 40}},
      // Windows on a screen left of or above the main one.
      {"-300|-1200|250|250|y", TPlacement{true, -300, -1200, 250, 250}},
      // Visibility is the second character of what follows the height.
      {"1|2|3|4|yes", TPlacement{true, 1, 2, 3, 4}},
      {"1|2|3|4|Y", TPlacement{false, 1, 2, 3, 4}},
      {"1|2|3|4|", TPlacement{false, 1, 2, 3, 4}},
      {"1|2|3|4", TPlacement{false, 1, 2, 3, 4}},
      // Not four usable integers.
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1|2|3", std::nullopt},
      {"1|2|3||y", std::nullopt},
      {"1|2|3|x|y", std::nullopt},
      {"1.5|2|3|4|y", std::nullopt},
      {"1|2|3|4y", std::nullopt},
      {"1|2|0|4|y", std::nullopt},
      {"1|2|3|-4|y", std::nullopt},
      {"99999999999|2|3|4|y", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParsePlacement(c.text), c.expected) << c.text;
  }
}

TEST(Placement, TextRoundTripsAndUnusableTextGivesTheFallback) {
  const TPlacement open{true, 144, 6, 220, 220};
  const TPlacement closed{false, -20, 1900, 258, 368};
  EXPECT_EQ(PlacementToText(open), "144|6|220|220|y");
  EXPECT_EQ(PlacementToText(closed), "-20|1900|258|368|n");
  EXPECT_EQ(TextToPlacement(PlacementToText(closed), open), closed);
  EXPECT_EQ(TextToPlacement("garbage", closed), closed);
}

}  // namespace
}  // namespace zelmor
