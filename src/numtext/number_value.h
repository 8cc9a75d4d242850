#pragma once

// The value of a scanned number token (number_token.h): the accumulation of
// its digits, the scaling by its power of ten and its sign, in the
// ExtendedReal arithmetic. Defined here, inline, so that readNumber runs it
// without calls.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "number_token.h"
#include "numtext/extended_real.h"
#include "precondition/precondition.h"
#include "scale_by_power_of_ten.h"

namespace numtext {

namespace detail {

// acc * 10 + d stays below 2^64 exactly when acc < kFastLimit, or
// acc == kFastLimit and d <= kFastLimitLastDigit:
// 2^64 - 1 = 18446744073709551615 = 1844674407370955161 * 10 + 5.
inline constexpr std::uint64_t kFastLimit = 1844674407370955161u;
inline constexpr std::uint8_t kFastLimitLastDigit = 5;

// The accumulation of a mantissa of more than kExactDigitCount digits, read
// again from its bytes (digits and at most one point): exact in 64-bit
// integers while the value stays below 2^64 (every intermediate of the
// rounded steps would be an integer below 2^64, which the significand holds
// exactly); from the digit that would carry it to 2^64 on, the steps are
// rounded one by one.
ExtendedReal accumulateManyDigits(const std::uint8_t* mantissa, std::size_t length) noexcept;

// Whether the value of a scanned token comes from tabulatedTokenValue: at
// most 19 digits, not all zeros, and a scale whose power is tabulated.
constexpr bool hasTabulatedValue(const NumberToken& token) noexcept {
  const std::int16_t scale = tokenScale(token);
  return !token.manyDigits && token.exactDigits != 0 && scale >= -kTabulatedPowerLimit &&
         scale <= kTabulatedPowerLimit;
}

// The value of a token for which hasTabulatedValue holds, raising no flag:
// the digits as a normalised significand, then one scaling by a tabulated
// power, unpacked. The accumulated integer (1 to 2^64 - 1) lies in the fields
// that every tabulated power keeps normal, so the value is finite and normal
// and needs no test for an infinity.
[[gnu::always_inline]] inline ExtendedReal tabulatedTokenValue(const NumberToken& token) noexcept {
  CONVERTER_PRECONDITION(hasTabulatedValue(token));
  static_assert(ExtendedReal::kExponentBias >= kScaleSafeFieldMargin &&
                ExtendedReal::kExponentBias + 63 <= kScaleSafeFieldLimit);
  const std::int16_t scale = tokenScale(token);
  const int shift = std::countl_zero(token.exactDigits);
  const int field = ExtendedReal::kExponentBias + 63 - shift;
  const std::uint64_t significand = token.exactDigits << shift;
  const RoundedSignificand scaled = scaleSignificandByTabulatedPower(field, significand, scale);
  const auto signBit = static_cast<std::uint16_t>(token.negative ? ExtendedReal::kSignMask : 0);
  return ExtendedReal::fromBits(static_cast<std::uint16_t>(signBit | scaled.field),
                                scaled.significand);
}

}  // namespace detail

// The value of a scanned token: the digits accumulated as
// accumulator * 10 (rounded) + digit (rounded), starting from +0, then
// scaleByPowerOfTen by writtenExponent - fractionDigits, then negated if
// negative (exactly; a zero becomes -0). While the digits so far form an
// integer below 2^64 the accumulation is exact, so it runs in 64-bit
// integers, which gives the same value as the rounded steps. Overflow
// leaves an infinity, with the flags unspecified: the caller tests the
// result for an infinity instead (and takes the tokens of
// detail::hasTabulatedValue by tabulatedTokenValue, as numberValue does).
// token must satisfy the NumberToken invariants.
[[gnu::always_inline]] inline ExtendedReal numberTokenValue(const NumberToken& token) noexcept {
  const ExtendedReal accumulator =
      token.manyDigits ? detail::accumulateManyDigits(token.mantissa, token.mantissaLength)
                       : ExtendedReal::fromUnsigned(token.exactDigits);
  const ExtendedReal magnitude =
      scaleByPowerOfTen<FlagRaising::kSkip>(accumulator, tokenScale(token));
  // Exact negation by the sign bit alone, without a branch on the sign.
  const auto signBit = static_cast<std::uint16_t>(token.negative ? ExtendedReal::kSignMask : 0);
  return ExtendedReal::fromBits(static_cast<std::uint16_t>(magnitude.signExponent() ^ signBit),
                                magnitude.significand());
}

// The value of a scanned number (NumberToken invariants), inside the
// caller's ConversionFlagsScope: the digits accumulate as value * 10 + digit
// with each step rounded, the decimal exponent less the count of fraction
// digits is applied by scaleByPowerOfTen, and a leading "-" negates. Returns
// false, leaving value untouched, when the value overflows. Always inlined,
// so that the description it takes stays in registers: a call would hand it
// over through memory.
[[gnu::always_inline]] inline bool numberValue(const NumberToken& scanned,
                                               ExtendedReal& value) noexcept {
  // A tabulated value is always finite.
  if (detail::hasTabulatedValue(scanned)) {
    value = detail::tabulatedTokenValue(scanned);
    return true;
  }
  // Only overflow can occur (the operands are finite and the divisors
  // non-zero), and it leaves an infinity: the result shows it without the
  // flags, which the tabulated scalings need not raise. A NaN, which no
  // operation here can make, is refused as well for safety.
  const ExtendedReal result = numberTokenValue(scanned);
  if (!result.isFinite()) return false;
  value = result;
  return true;
}

}  // namespace numtext
