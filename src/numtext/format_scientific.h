#pragma once

#include <cstdint>
#include <string_view>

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
// it; widths above 255 act as 255. Runs in conversion mode and leaves every
// arithmetic flag clear; never fails.
textio::LineText formatScientific(double value, std::int16_t width) noexcept;
// The same text stored into text, replacing what it held; the form for a
// caller that keeps the text in place.
void formatScientific(double value, std::int16_t width, textio::LineText& text) noexcept;

// The stages of formatScientific, each usable on its own.

// A positive value as E and v with value ~ v * 10^(E - 17) and v < 10^18.
// v < 10^17 (a leading digit 0) where the estimate of E was one too large.
struct ScaledDecimal {
  std::int16_t exponent = 0;  // E
  std::uint64_t digits = 0;   // v, the 18-digit integer
};

// Arithmetic stage. Domain: magnitude positive, with an exponent field from
// 1 to 7FFEh (every widened non-zero finite double). e is its binary
// exponent, E = floor(e * 19728 / 65536), v = scaleByPowerOfTen(magnitude,
// 17 - E) rounded to an integer (nearest, ties to even); when v >= 10^18,
// v = v / 10 (one rounding) rounded to an integer again, and E + 1. Raises
// the flags of its ExtendedReal operations; the caller chooses the mode.
ScaledDecimal scaleToEighteenDigits(ExtendedReal magnitude) noexcept;

// The nearest integer to x, ties to even: ExtendedReal::roundedToInteger
// followed by toUnsigned, in integer code. Domain: x finite, 0 <= x < 2^64.
std::uint64_t nearestInteger(ExtendedReal x) noexcept;

// v / 10 rounded once to a 64-bit significand (nearest, ties to even) and
// that rounded to the nearest integer (ties to even): the same as
// ExtendedReal division by 10 followed by nearestInteger, in integer code.
// Domain: 10^18 <= v < 2^64.
std::uint64_t roundedTenth(std::uint64_t v) noexcept;

// s for a field of width characters: width - 8, raised to 2, lowered to 18.
constexpr int significantDigitsForWidth(std::int16_t width) noexcept {
  const int s = width - 8;
  return s < 2 ? 2 : (s > 18 ? 18 : s);
}

// text right-aligned in a field of max(length, min(width, 255)) characters:
// blanks in front, never cut (a negative width acts as 0). Domain:
// text.length() <= 255.
textio::LineText fitIntoField(std::string_view text, std::int16_t width) noexcept;
// The same field stored into result, replacing what it held.
void fitIntoField(std::string_view text, std::int16_t width, textio::LineText& result) noexcept;

// Text stage: the text of a finite value from its sign, E and 18-digit
// integer digits (< 10^18; 0 with E = 0 for a zero), with significant
// digits 1 <= s <= 18, fitted into width. The 18 digits are rounded half up
// to s (a carry off the front gives "1" and E + 1); then sign, first digit,
// "." and s - 1 digits (when s > 1), "E", "-" when E < 0 else "+", and |E|
// as four digits with leading zeros (domain |E| <= 9999 after the carry).
textio::LineText composeScientific(bool negative, std::int16_t exponent, std::uint64_t digits,
                                   int s, std::int16_t width) noexcept;
// The same text stored into result, replacing what it held.
void composeScientific(bool negative, std::int16_t exponent, std::uint64_t digits, int s,
                       std::int16_t width, textio::LineText& result) noexcept;

}  // namespace numtext
