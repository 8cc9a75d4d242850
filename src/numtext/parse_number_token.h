#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion_flags_scope.h"
#include "number_token.h"
#include "numtext/extended_real.h"

namespace numtext {

// The value of a scanned number (NumberToken invariants), inside the
// caller's ConversionFlagsScope: the digits accumulate as value * 10 + digit
// with each step rounded, the decimal exponent less the count of fraction
// digits is applied by scaleByPowerOfTen, and a leading "-" negates. Returns
// false, leaving value untouched, when the value overflows. Always inlined,
// as scanNumber is (the same measurement).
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
  const ExtendedReal result = numberTokenValue<FlagRaising::kSkip>(scanned);
  if (!result.isFinite()) return false;
  value = result;
  return true;
}

// Converts the bytes of one number token (1 to 64 bytes) into an
// ExtendedReal, in conversion mode: the whole token must follow the grammar
// of scanNumber, and its value is numberValue's. Returns false, leaving
// value untouched, when the token breaks the grammar, its exponent lies
// outside -4998..4998, or the value overflows.
inline bool parseNumberToken(const std::uint8_t* token, std::size_t length,
                             ExtendedReal& value) noexcept {
  const ConversionFlagsScope flagsScope;
  NumberToken scanned;
  return scanNumberToken(token, length, scanned) && numberValue(scanned, value);
}

}  // namespace numtext
