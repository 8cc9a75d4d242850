#pragma once

#include <cstdint>
#include <string_view>

#include "precondition/precondition.h"
#include "textio/line_text.h"

namespace converter {

// The 1-based position of the first occurrence of pattern (not empty) in
// text, compared byte for byte, or 0 when it does not occur. An empty text,
// or a pattern longer than the text, gives 0.
inline std::int16_t findText(std::string_view pattern, const textio::LineText& text) noexcept {
  CONVERTER_PRECONDITION(!pattern.empty());
  const std::size_t start = text.view().find(pattern);
  // A text holds at most 255 characters, so the position fits 16 bits.
  return start == std::string_view::npos ? std::int16_t{0} : static_cast<std::int16_t>(start + 1);
}

}  // namespace converter
