#pragma once

// The few-digit test of a scanned number token (number_token.h): whether its
// digits decide its cell alone, and if so those digits (ShortDecimal).
// Integer code only, inline, so that readNumber runs it without a call.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "number_token.h"
#include "numtext/short_decimal.h"

namespace numtext {

namespace detail {

// Tokens of at most this many significant digits may be ShortDecimal ones:
// their digits lie below kShortDecimalDigitBound.
inline constexpr std::size_t kShortDecimalMaxDigits = 15;
inline constexpr std::uint64_t kShortDecimalDigitBound = 1000000000000000;  // 10^15
static_assert(kTenPowers[kShortDecimalMaxDigits] == kShortDecimalDigitBound);

// kShortDecimalLeadBounds[c] = 10^(c - 1) for a digit count c of 1 to 15,
// the least integer of c digits without a leading zero, and 2^64 - 1 (which
// no exact integer of digits reaches) for every other count up to
// kMaxNumberTokenLength: digits x of count c below it have a leading zero,
// too many digits or none, and x >= kShortDecimalLeadBounds[c] is the
// usual case in one test.
inline constexpr std::array<std::uint64_t, kMaxNumberTokenLength + 1> kShortDecimalLeadBounds = [] {
  std::array<std::uint64_t, kMaxNumberTokenLength + 1> bounds{};
  for (std::size_t c = 0; c < bounds.size(); ++c) {
    bounds[c] = c >= 1 && c <= kShortDecimalMaxDigits ? kTenPowers[c - 1] : ~std::uint64_t{0};
  }
  return bounds;
}();

}  // namespace detail

// Whether a scanned token (NumberToken invariants) has a ShortDecimal, which
// it then stores in shown: not when the token has more than 15 significant
// digits, is zero, or has a decimal exponent beyond
// kShortDecimalExponentLimit (shown is then untouched). In integer code.
[[gnu::always_inline]] inline bool findShortDecimal(const NumberToken& token,
                                                    ShortDecimal& shown) noexcept {
  CONVERTER_PRECONDITION(token.digitCount <= kMaxNumberTokenLength);
  const std::uint64_t x = token.exactDigits;
  std::size_t count = token.digitCount;
  // Without leading zeros, as a listing writes its numbers, the count of
  // significant digits is the count of digits (no digit at all gives x = 0
  // and the long way; an x of 2^64 - 1 has 20 digits, more than it holds).
  if (x < detail::kShortDecimalLeadBounds[count]) [[unlikely]] {
    if (token.manyDigits || x == 0 || x >= detail::kShortDecimalDigitBound) return false;
    // The count of decimal digits of x (1 to 15): floor(bit_width * log10 2)
    // by 1233 / 4096 (exact for bit widths up to 50) is the count or one
    // less.
    const auto estimate = static_cast<std::size_t>((std::bit_width(x) * 1233) >> 12);
    count = estimate + (x >= detail::kTenPowers[estimate] ? 1 : 0);
  }
  const int exponent = static_cast<int>(count) - 1 + tokenScale(token);
  if (exponent < -kShortDecimalExponentLimit || exponent > kShortDecimalExponentLimit) {
    return false;
  }
  shown = {x, static_cast<std::uint8_t>(count), static_cast<std::int16_t>(exponent),
           token.negative};
  return true;
}

}  // namespace numtext
