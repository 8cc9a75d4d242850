/*
 * Turns a long digit string into an ExtendedReal with two loops that share one index, integer
 * steps first and rounded ones after.
 */
#include "number_value.h"

namespace numtext {

ExtendedReal detail::accumulateManyDigits(const std::uint8_t* mantissa,
                                          std::size_t length) noexcept {
  std::uint64_t exact = 0;
  std::size_t i = 0;
  for (; i < length; ++i) {
    if (mantissa[i] == '.') continue;
    const auto d = static_cast<std::uint8_t>(mantissa[i] - '0');
    if (exact > detail::kFastLimit ||
        (exact == detail::kFastLimit && d > detail::kFastLimitLastDigit)) {
      // Leaves i on the refused digit, so the rounded loop starts with it: in 18446744073709551616
      // that is the final 6.
      break;
    }
    exact = exact * 10 + d;
  }
  ExtendedReal accumulator = ExtendedReal::fromUnsigned(exact);
  const ExtendedReal ten = ExtendedReal::fromUnsigned(10);
  for (; i < length; ++i) {
    if (mantissa[i] == '.') continue;
    // Product and sum round separately; merging them could change the last bit.
    accumulator = accumulator * ten;
    accumulator =
        accumulator + ExtendedReal::fromUnsigned(static_cast<std::uint8_t>(mantissa[i] - '0'));
  }
  return accumulator;
}

}  // namespace numtext
