/*
 * Pins down which word commandLineWord picks for a word number and how many of its bytes it keeps.
 * wordOf turns a list of program arguments into an argument text, asks for the n-th word and
 * copies it into a string, so that the tests compare plain bytes. Words count from 1, and a number
 * with no word gives an empty string, not an error.
 */
#include "command_line_word.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace converter {
namespace {

// The n-th word of the argument text formed by the given program arguments.
std::string wordOf(const std::vector<std::string>& arguments, std::int16_t n) {
  std::vector<const char*> pointers;
  // Taken by reference, since c_str() of a loop copy would dangle once the next argument came.
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  const textio::ArgumentText text(pointers.data(), static_cast<int>(pointers.size()));
  return std::string(commandLineWord(text, n).view());
}

struct WordCase {
  std::vector<std::string> arguments;
  std::int16_t n;
  std::string word;
};

TEST(CommandLineWord, SplitsAtEveryByteUpToBlank) {
  const WordCase cases[] = {
      {{"  data  more words"}, 1, "data"},
      {{"  data  more words"}, 2, "more"},
      {{"  data  more words"}, 3, "words"},
      {{"  data  more words"}, 4, ""},
      {{"data", "more"}, 2, "more"},  // arguments are joined with a blank
      {{"a\tb"}, 1, "a"},
      {{"a\tb"}, 2, "b"},
      {{"\x01\x1F"
        "x\x7F\x0D"
        "y"},
       1,
       "x\x7F"},  // 0x7F is a word byte, 0x0D is not
      {{"\x01\x1F"
        "x\x7F\x0D"
        "y"},
       2,
       "y"},
      {{"\"my", "file\""}, 1, "\"my"},  // no quoting
      {{"it's\\here"}, 1, "it's\\here"},
      {{"\xE9t\xE9\xFF"}, 1, "\xE9t\xE9\xFF"},
      {{"data.txt"}, 1, "data.txt"},
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(wordOf(c.arguments, c.n), c.word)
        << "word " << c.n << " of \"" << c.arguments.front() << "\"";
  }
}

TEST(CommandLineWord, IsEmptyWithoutAWord) {
  EXPECT_EQ(wordOf({}, 1), "");
  EXPECT_EQ(wordOf({""}, 1), "");
  EXPECT_EQ(wordOf({"", ""}, 1), "");
  EXPECT_EQ(wordOf({" \t ", "\t"}, 1), "");
  EXPECT_EQ(wordOf({"data"}, 0), "");
}

TEST(CommandLineWord, CutsAWordToTwoHundredFiftyFiveBytes) {
  // The word has 257 bytes, so "cd" is dropped; word 2 is still "next", as the dropped bytes do
  // not become a word.
  const std::string longWord = std::string(254, 'a') + "bcd";
  EXPECT_EQ(wordOf({longWord + " next"}, 1), std::string(254, 'a') + "b");
  EXPECT_EQ(wordOf({longWord + " next"}, 2), "next");
}

}  // namespace
}  // namespace converter
