#include "textio/line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace textio {
namespace {

// Joining texts keeps the first 255 characters wherever the cut falls: in
// the middle of an appended text, at its very end, or before a character.
TEST(LineText, AppendingKeepsTheFirstTwoHundredFiftyFiveCharacters) {
  const std::string letters(300, 'a');
  struct Case {
    std::size_t held;      // characters 'h' held before
    std::size_t appended;  // characters 'a' appended
    std::size_t length;    // length afterwards
  };
  const Case cases[] = {{0, 0, 0},      {0, 255, 255}, {0, 300, 255}, {200, 55, 255},
                        {200, 56, 255}, {254, 1, 255}, {255, 1, 255}, {10, 20, 30}};
  for (const Case& c : cases) {
    LineText text(std::string(c.held, 'h'));
    text.append(std::string_view(letters).substr(0, c.appended));
    const std::string expected =
        (std::string(c.held, 'h') + letters.substr(0, c.appended)).substr(0, 255);
    EXPECT_EQ(text.view(), expected) << c.held << " + " << c.appended;
    EXPECT_EQ(text.length(), c.length);
  }
  LineText full(letters);
  EXPECT_FALSE(full.append('x'));
  EXPECT_EQ(full.view(), letters.substr(0, 255));
}

TEST(LineText, ANulByteIsAnOrdinaryCharacter) {
  const LineText text(std::string_view("a\0b", 3));
  EXPECT_EQ(text.length(), 3u);
  EXPECT_EQ(text[1], '\0');
}

// The characters written in place after resizeForOverwrite form the text.
TEST(LineText, ResizeForOverwriteSetsTheLengthForTheCallersCharacters) {
  LineText text(std::string(255, 'x'));
  char* chars = text.resizeForOverwrite(3);
  chars[0] = 'a';
  chars[1] = 'b';
  chars[2] = 'c';
  EXPECT_EQ(text.view(), "abc");
  text.resizeForOverwrite(255)[254] = 'z';
  EXPECT_EQ(text.length(), 255u);
  EXPECT_EQ(text[254], 'z');
#if defined(CONVERTER_CHECKED)
  EXPECT_DEATH(text.resizeForOverwrite(256), "precondition failed: count <= kMaxLength");
#endif
}

}  // namespace
}  // namespace textio
