#include "converter/find_text.h"

namespace converter {

std::int16_t findText(std::string_view pattern, const textio::LineText& text) noexcept {
  const std::string_view haystack = text.view();
  if (pattern.empty() || haystack.empty() || pattern.size() > haystack.size()) return 0;
  // A text holds at most 255 characters, so the position fits 16 bits.
  const std::size_t last = haystack.size() - pattern.size();
  for (std::size_t start = 0; start <= last; ++start) {
    if (haystack.substr(start, pattern.size()) == pattern) {
      return static_cast<std::int16_t>(start + 1);
    }
  }
  return 0;
}

}  // namespace converter
