#pragma once

#include <cstdint>

#include "numtext/extended_real.h"
#include "textio/line_text.h"

namespace numtext {

// kDigitBound = 10^18, exact (10^18 < 2^64).
inline constexpr ExtendedReal kDigitBound = ExtendedReal::fromBits(0x403A, 0xDE0B6B3A76400000u);

// The scientific text of value, right-aligned in a field of width characters.
// Significant digits s = width - 8, kept within 2..18. A finite value gives
// sign (" " or "-"), one digit, "." and s-1 digits, "E", the exponent sign and
// four exponent digits; infinities give "INF" / "-INF", a NaN "NAN". The
// digits come from an 18-digit integer obtained by scaleByPowerOfTen and are
// rounded half up to s digits. A width below the text's length never cuts
// it; widths above 255 act as 255. Runs in conversion mode; never fails.
textio::LineText formatScientific(double value, std::int16_t width) noexcept;

}  // namespace numtext
