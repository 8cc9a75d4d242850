#include "command_line_word.h"

namespace converter {

namespace {

// Bytes 0..32 (blank, tab and every control character) separate words;
// 33..255 form them.
constexpr bool isWordByte(std::uint8_t byte) noexcept {
  return byte > 0x20;
}

}  // namespace

textio::LineText commandLineWord(const textio::ArgumentText& arguments, std::int16_t n) noexcept {
  textio::LineText word;
  if (n < 1) return word;
  std::int16_t wordsSeen = 0;  // words begun so far, the current one included
  bool inWord = false;
  arguments.forEachByte([&](std::uint8_t byte) {
    if (!isWordByte(byte)) {
      if (inWord && wordsSeen == n) return false;  // the n-th word is complete
      inWord = false;
      return true;
    }
    if (!inWord) {
      inWord = true;
      ++wordsSeen;
    }
    // LineText keeps the first 255 characters and drops the rest.
    if (wordsSeen == n) word.append(static_cast<char>(byte));
    return true;
  });
  return word;
}

}  // namespace converter
