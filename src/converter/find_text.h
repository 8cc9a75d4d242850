#pragma once

#include <cstdint>
#include <string_view>

#include "textio/line_text.h"

namespace converter {

// The 1-based position of the first occurrence of pattern in text, compared
// byte for byte, or 0 when it does not occur. An empty text, or a pattern
// longer than the text, gives 0.
std::int16_t findText(std::string_view pattern, const textio::LineText& text) noexcept;

}  // namespace converter
