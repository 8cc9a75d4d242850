#pragma once

#include <cstdint>
#include <string_view>

#include "numtext/byte_lanes.h"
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
  if (rest.empty() && haystack.size() >= 8) {
    // A one-byte pattern in the first eight bytes, found in one word.
    const int lane = numtext::firstLaneEqualTo(
        numtext::loadLanes(reinterpret_cast<const std::uint8_t*>(haystack.data())),
        static_cast<std::uint8_t>(first));
    if (lane < 8) return static_cast<std::int16_t>(lane + 1);
    start = 8;
  }
  for (; start <= last; ++start) {
    if (haystack[start] == first && haystack.substr(start + 1, rest.size()) == rest) {
      return static_cast<std::int16_t>(start + 1);
    }
  }
  return 0;
}

}  // namespace converter
