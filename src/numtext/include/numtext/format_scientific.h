#pragma once

#include <cstdint>

#include "textio/line_text.h"

namespace numtext {

// The scientific text of value, right-aligned in a field of width characters,
// stored into text, replacing what it held. Significant digits
// s = width - 8, kept within 2..18. A finite value gives sign (" " or "-"),
// one digit, "." and s-1 digits, "E", the exponent sign and four exponent
// digits; infinities give "INF" / "-INF", a NaN "NAN". The digits come from
// an 18-digit integer obtained by scaleByPowerOfTen and are rounded half up
// to s digits. A width below the text's length never cuts it; widths above
// 255 act as 255. Runs in conversion mode and leaves every arithmetic flag
// clear; never fails.
void formatScientific(double value, std::int16_t width, textio::LineText& text) noexcept;

}  // namespace numtext
