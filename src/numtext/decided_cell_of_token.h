#pragma once

// The test whether a scanned number token (number_token.h) of 16 to 18
// significant digits decides its cell by its digits alone, and if so its
// 18 digits for the cell's text stage (scientific_text.h). Integer code
// only, inline, so that readNumber runs it without a call.

#include <cstddef>
#include <cstdint>

#include "number_token.h"
#include "numtext/short_decimal.h"
#include "scale_to_eighteen_digits.h"

namespace numtext {

namespace detail {

// The significant digits of the tokens that findDecidedDigits takes: more
// than a ShortDecimal holds, and at most the 18 of the cell's intermediate.
inline constexpr std::size_t kDecidedMinDigits = 16;
inline constexpr std::size_t kDecidedMaxDigits = 18;

// The last three of the 18 digits (units of the 18th) within which the
// rounding to the cell's 15 digits may go either way: the formatting's
// 18-digit integer lies less than kDecidedMargin units from the token's
// digits, so from a distance of kDecidedMargin or more below or above the
// half unit 500 its rounding is that of the digits.
inline constexpr std::uint64_t kDecidedMargin = 120;
inline constexpr std::uint64_t kDecidedHalfUnit = 500;

}  // namespace detail

// Whether a scanned token (NumberToken invariants) of 16 to 18 significant
// digits, without leading zeros, with its first digit's decimal exponent
// within kShortDecimalExponentLimit, has the cell of its digits: then
// decided holds those digits as the 18-digit integer and that exponent, the
// input of the cell's text stage, and the cell is the one that the value
// and its formatting give. Else decided is untouched.
//
// Why: the bound of kShortDecimalExponentLimit's comment holds for the
// value t = D * 10^(k - 17) of any token of at most 18 digits D (trailing
// zeros appended to 18) and exponent k: the reading's double lies within a
// relative 2^-53 + 2^-60 of t, and the formatting's 18-digit integer v is
// D + r with |r| < 120. Rounding half up to 15 digits cuts D's last three
// digits u: for u <= 380, v's last three stay below 500 (or, for r < 0
// with u < 120, the first 15 digits are one less and the last three above
// 880, which rounds up to them again), and for u >= 620 both round up;
// where the rounding of D carries off the front (all nines), so does that
// of v, or v is at the next power of ten and rounds to its "1". Only u from
// 381 to 619 is left to the arithmetic. In integer code.
[[gnu::always_inline]] inline bool findDecidedDigits(const NumberToken& token,
                                                     ScaledDecimal& decided) noexcept {
  const std::size_t count = token.digitCount;
  if (count - detail::kDecidedMinDigits >
      detail::kDecidedMaxDigits - detail::kDecidedMinDigits) {  // count outside 16..18
    return false;
  }
  const std::uint64_t x = token.exactDigits;
  if (x < detail::kTenPowers[count - 1]) return false;  // leading zeros
  const std::uint64_t digits = x * detail::kTenPowers[detail::kDecidedMaxDigits - count];
  const std::uint64_t cut = digits % 1000;
  if (cut > detail::kDecidedHalfUnit - detail::kDecidedMargin &&
      cut < detail::kDecidedHalfUnit + detail::kDecidedMargin) {
    return false;
  }
  const int exponent = static_cast<int>(count) - 1 + tokenScale(token);
  if (exponent < -kShortDecimalExponentLimit || exponent > kShortDecimalExponentLimit) {
    return false;
  }
  decided = {static_cast<std::int16_t>(exponent), digits};
  return true;
}

}  // namespace numtext
