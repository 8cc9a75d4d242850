#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/line_text.h"

namespace converter {

// The 1-based position of the first occurrence of pattern in text, compared
// byte for byte, or 0 when it does not occur. An empty text, or a pattern
// longer than the text, gives 0.
inline std::int16_t findText(std::string_view pattern, const textio::LineText& text) noexcept {
  const std::string_view haystack = text.view();
  if (pattern.empty() || haystack.empty() || pattern.size() > haystack.size()) return 0;
  // Each start is tried by its first byte alone; only where that matches
  // are the remaining bytes compared. A text holds at most 255 characters,
  // so the position fits 16 bits.
  const char first = pattern.front();
  const std::string_view rest = pattern.substr(1);
  const std::size_t last = haystack.size() - pattern.size();
  std::size_t start = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (rest.empty() && haystack.size() >= 8) {
      // A one-byte pattern in the first eight bytes, found in one word: per
      // byte, x = byte ^ first is 0 exactly at a match, and (x - 1) & ~x
      // reaches bit 7 for x = 0 alone. A byte borrows from the next one only
      // when it is itself 0, so the lowest marked byte is the first match.
      constexpr std::uint64_t kOnes = 0x0101010101010101u;
      constexpr std::uint64_t kHighBits = 0x8080808080808080u;
      std::uint64_t word;
      std::memcpy(&word, haystack.data(), sizeof word);
      const std::uint64_t x = word ^ (kOnes * static_cast<std::uint8_t>(first));
      const std::uint64_t matches = (x - kOnes) & ~x & kHighBits;
      if (matches != 0) return static_cast<std::int16_t>(std::countr_zero(matches) / 8 + 1);
      start = 8;
    }
  }
  for (; start <= last; ++start) {
    if (haystack[start] == first && haystack.substr(start + 1, rest.size()) == rest) {
      return static_cast<std::int16_t>(start + 1);
    }
  }
  return 0;
}

}  // namespace converter
