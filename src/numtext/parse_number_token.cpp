/*
 * Turns the bytes of a number token into an ExtendedReal: parseNumberToken scans, computes and
 * then tests the arithmetic flags, while accumulateManyDigits builds a long mantissa from exact
 * integer steps followed by rounded ones.
 */
#include "numtext/parse_number_token.h"

#include "numtext/conversion_mode.h"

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
      // The break leaves i on the digit that would pass the limit, so the rounded loop takes up
      // that same digit and none is lost or counted twice.
      break;
    }
    exact = exact * 10 + d;
  }
  ExtendedReal accumulator = ExtendedReal::fromUnsigned(exact);
  const ExtendedReal ten = ExtendedReal::fromUnsigned(10);
  for (; i < length; ++i) {
    if (mantissa[i] == '.') continue;
    accumulator = accumulator * ten;
    accumulator =
        accumulator + ExtendedReal::fromUnsigned(static_cast<std::uint8_t>(mantissa[i] - '0'));
  }
  return accumulator;
}

bool parseNumberToken(const std::uint8_t* token, std::size_t length, ExtendedReal& value) noexcept {
  // Lives until return, so the arithmetic and the flag test below both run inside it.
  const ConversionMode mode;
  NumberToken scanned;
  if (!scanNumberToken(token, length, scanned)) return false;
  const ExtendedReal result = numberTokenValue(scanned);
  // Only overflow can occur (the operands are finite and the divisors
  // non-zero); the invalid flag is tested as well for safety.
  if ((arithmeticFlags() & (ArithmeticFlags::kOverflow | ArithmeticFlags::kInvalid)) != 0) {
    return false;
  }
  value = result;
  return true;
}

}  // namespace numtext
