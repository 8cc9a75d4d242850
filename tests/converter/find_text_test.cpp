#include "find_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace converter {
namespace {

struct FindCase {
  std::string_view pattern;
  std::string text;
  std::int16_t position;
};

TEST(FindText, GivesTheFirstPositionByteForByte) {
  const FindCase cases[] = {
      {"X ...", "X ... columns", 1},
      {"X ...", "see X ... below", 5},
      {"X ...", "X ....", 1},
      {"X ...", "X...", 0},
      {"X ...", "x ...", 0},
      {"X ...", "X  ...", 0},
      {"X ...", "X ..", 0},  // pattern longer than the text
      {"X", "", 0},
      {"X", "   X   first   second", 4},
      {"X", "a small x only", 0},
      {"ab", "aab", 2},  // a partial match must not skip the real start
      {"aab", "aaab", 2},
      {".", " 1.50000000000000E+0000", 3},
      {"\xE9", "caf\xE9", 4},    // bytes above 127 compare as bytes
      {"X", "\xB5s per Hz", 0},  // B5h differs from "X" (58h) in bits 7, 5, 3 and 2 alone
      {std::string_view("\0", 1), std::string("a\0b", 3), 2},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(findText(c.pattern, textio::LineText(c.text)), c.position)
        << "pattern \"" << c.pattern << "\" in \"" << c.text << "\"";
  }
}

TEST(FindText, ReachesTheLastOfTwoHundredFiftyFiveCharacters) {
  const std::string text = std::string(252, 'a') + "X .";
  EXPECT_EQ(findText("X .", textio::LineText(text)), 253);
  EXPECT_EQ(findText(".", textio::LineText(std::string(254, 'a') + ".")), 255);
}

}  // namespace
}  // namespace converter
