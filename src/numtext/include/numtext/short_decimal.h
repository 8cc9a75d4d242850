#pragma once

#include <cstdint>

namespace numtext {

// A number token whose cell text its decimal digits decide alone: at most 15
// significant digits and a decimal exponent within kShortDecimalExponentLimit.
// digits is 0 when the token is not of that kind (or was not looked at).
struct ShortDecimal {
  // The significant digits as an integer, 1 to 10^15 - 1; or 0.
  std::uint64_t digits = 0;
  std::uint8_t count = 0;  // how many: 10^(count - 1) <= digits < 10^count
  // The decimal exponent of the first significant digit.
  std::int16_t exponent = 0;
  bool negative = false;  // the token starts with "-"
};

// Why such a token's cell needs none of the formatting arithmetic: its value
// is t = d * 10^(k - 14) with d an integer of 15 digits (trailing zeros
// appended) and k the exponent. The double that the reading gives lies within
// a relative 2^-53 + 2^-60 of t: the double's rounding, and at most eight
// roundings of 2^-64 each in the tabulated power (three rounded table
// entries, four products) and its product with the digits. The formatting's
// own scaling adds as many again (less than 2^-58) and its roundings to an
// integer 1.5 units at most, so its 18-digit integer v is 1000 * d + r with
// |r| < 120 (v < 10^18, and (2^-53 + 2^-60 + 2^-58) * 10^18 < 116). For
// r >= 0 the 16th digit is 0 or 1 and the cut keeps d; for r < 0 the first 15
// digits are d - 1 and the 16th is 8 or 9, so rounding half up gives d again,
// with a carry off the front exactly when d is 10^14 (then v came out just
// below 10^18 at the exponent k - 1, and the carry gives k). Every double
// from 10^-201 to 10^201 is normal and lies outside the ranges below 10^-204
// where the estimate of the decimal exponent is one too large (a leading
// digit 0), so the text is d and k as they stand.
inline constexpr int kShortDecimalExponentLimit = 200;

}  // namespace numtext
