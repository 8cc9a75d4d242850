#pragma once

#include <cstdint>

#include "textio/line_text.h"
#include "textio/platform.h"

namespace converter {

// The n-th word (n >= 1) of the argument text, or an empty text when there
// are fewer than n words. Words are runs of bytes 33..255 separated by bytes
// 0..32; there is no quoting. A word longer than 255 bytes yields its first
// 255.
textio::LineText commandLineWord(const textio::ArgumentText& arguments, std::int16_t n) noexcept;

}  // namespace converter
