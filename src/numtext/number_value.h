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
  const ExtendedReal result = numberTokenValue(scanned);
  if (!result.isFinite()) return false;
  value = result;
  return true;
}

}  // namespace numtext
