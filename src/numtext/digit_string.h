#pragma once

// The 18-digit decimal string of scientific formatting: rounding an 18-digit
// integer half up to fewer digits, and writing it as exactly 18 digits.
// Pure integer and character code; no state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace numtext {

// The digits of the intermediate integer v < 10^18 (< 2^64).
inline constexpr std::size_t kDigitCount = 18;

// kDigitPairs[2i], kDigitPairs[2i + 1] are the two digits of i, 0 <= i < 100.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the two digits of pair (< 100) at out[0], out[1].
inline void writeDigitPair(std::uint32_t pair, char* out) noexcept {
  std::memcpy(out, kDigitPairs.data() + 2 * pair, 2);
}

// Writes x (< 10^9) as exactly nine digits with leading zeros at out[0..8].
// Only divisions by constants: one digit, then four pairs.
inline void writeNineDigits(std::uint32_t x, char* out) noexcept {
  constexpr std::uint32_t kTenToEight = 100000000;  // 10^8: the weight of the first digit
  constexpr std::uint32_t kTenToFour = 10000;       // 10^4: splits the last eight digits
  out[0] = static_cast<char>('0' + x / kTenToEight);
  const std::uint32_t rest = x % kTenToEight;
  const std::uint32_t upper = rest / kTenToFour;
  const std::uint32_t lower = rest % kTenToFour;
  writeDigitPair(upper / 100, out + 1);
  writeDigitPair(upper % 100, out + 3);
  writeDigitPair(lower / 100, out + 5);
  writeDigitPair(lower % 100, out + 7);
}

// Writes v as exactly 18 digits with leading zeros at out[0..17]. Domain:
// v < 10^18 (for larger v the digits are unspecified). Splits v into two
// nine-digit halves by one constant division.
inline void writeEighteenDigits(std::uint64_t v, char* out) noexcept {
  constexpr std::uint64_t kTenToNine = 1000000000;  // 10^9: one half's range
  writeNineDigits(static_cast<std::uint32_t>(v / kTenToNine), out);
  writeNineDigits(static_cast<std::uint32_t>(v % kTenToNine), out + 9);
}

// kHalfUnit[count] is half a unit of the count-th of 18 digits:
// 5 * 10^(17 - count) for 1 <= count <= 17, and 0 for count = 18 (no
// rounding). Entry 0 is unused.
inline constexpr std::array<std::uint64_t, kDigitCount + 1> kHalfUnit = [] {
  std::array<std::uint64_t, kDigitCount + 1> half{};
  std::uint64_t unit = 5;  // 5 * 10^0 at count = 17
  for (std::size_t count = kDigitCount - 1; count >= 1; --count) {
    half[count] = unit;
    unit *= 10;
  }
  return half;
}();

// kTenToEighteen = 10^18, one more than the largest 18-digit integer.
inline constexpr std::uint64_t kTenToEighteen = 1000000000000000000;

// The 18-digit integer v (< 10^18) rounded half up to its first count
// digits, 1 <= count <= 18, as an 18-digit integer whose first count digits
// are the rounded ones (the digits after them are unspecified). Only the
// (count + 1)-th digit decides: adding half a unit of the count-th digit
// carries into it exactly when that digit is 5 or more, and the carry runs
// through nines by itself. When it runs off the front (the first count
// digits were all nines), the result is 10^17 ("1" and zeros) and
// carriedOut is set: the caller raises the decimal exponent by one.
struct RoundedDigits {
  std::uint64_t digits;
  bool carriedOut;
};
constexpr RoundedDigits roundHalfUp(std::uint64_t v, std::size_t count) noexcept {
  const std::uint64_t sum = v + kHalfUnit[count];  // < 2 * 10^18 < 2^64
  if (sum >= kTenToEighteen) return {kTenToEighteen / 10, true};
  return {sum, false};
}

}  // namespace numtext
