#pragma once

// The 18-digit decimal string of scientific formatting: rounding an 18-digit
// integer half up to fewer digits, and writing it as exactly 18 digits.
// Pure integer and character code; no state.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "precondition/precondition.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  CONVERTER_PRECONDITION(pair < 100);
  std::memcpy(out, kDigitPairs.data() + 2 * pair, 2);
}

// The eight bytes of x in the opposite order: the lowest byte becomes the
// highest. Shifts and masks alone, which the compiler turns into one byte
// swap instruction where the processor has one.
constexpr std::uint64_t byteReversed(std::uint64_t x) noexcept {
  x = ((x & 0x00FF00FF00FF00FFu) << 8) | ((x >> 8) & 0x00FF00FF00FF00FFu);
  x = ((x & 0x0000FFFF0000FFFFu) << 16) | ((x >> 16) & 0x0000FFFF0000FFFFu);
  return (x << 32) | (x >> 32);
}

// The eight digits of x < 10^8, with leading zeros, as the bytes of a
// 64-bit word: the first digit in the lowest byte. Splits x in parallel
// lanes, without a loop: into two four-digit halves (32-bit lanes), each
// into two pairs (16-bit lanes), each pair into two digits (8-bit lanes).
// In every lane the remainder stays in the lower half and the quotient goes
// to the upper half, so the last digit ends up in the lowest byte, and the
// bytes are reversed at the end.
constexpr std::uint64_t eightDigitWord(std::uint32_t x) noexcept {
  CONVERTER_PRECONDITION(x < 100000000);
  constexpr std::uint32_t kTenToFour = 10000;  // splits the eight digits in halves
  // q / 100 = (q * 10486) >> 20 for 0 <= q < 10^4: 10486 = ceil(2^20 / 100)
  // exceeds 2^20 / 100 by 0.24, so q * 10486 / 2^20 exceeds q / 100 by less
  // than 10^4 * 0.24 / 2^20 < 1/100, too little to reach the next integer.
  // Each product is below 2^28, so it stays inside its 32-bit lane.
  constexpr std::uint64_t kDivideBy100Factor = 10486;
  constexpr int kDivideBy100Shift = 20;
  constexpr std::uint64_t kLow7In32 = 0x0000007F0000007Fu;  // quotients < 100
  // p / 10 = (p * 103) >> 10 for 0 <= p < 100: 103 = ceil(2^10 / 10)
  // exceeds 2^10 / 10 by 0.6, so the excess is below 100 * 0.6 / 2^10 < 1/10.
  // Each product is below 2^14, inside its 16-bit lane.
  constexpr std::uint64_t kDivideBy10Factor = 103;
  constexpr int kDivideBy10Shift = 10;
  constexpr std::uint64_t kLow4In16 = 0x000F000F000F000Fu;    // quotients < 10
  constexpr std::uint64_t kAsciiZeros = 0x3030303030303030u;  // '0' in every byte

  // Each split of a lane's value y by the divisor d, with quotient q, is
  // y + q * (2^half - d) = (y - q * d) + (q << half): one multiplication and
  // one addition, with the remainder left where y was and the quotient above
  // it; (q << half) stays inside the lane. Splitting the other way round
  // (quotient below) needs y << half and a subtraction besides, and the
  // byte reversal at the end costs less than that.
  const std::uint64_t upperHalf = x / kTenToFour;  // a 32-bit division
  const std::uint64_t halves = x + upperHalf * ((std::uint64_t{1} << 32) - kTenToFour);
  const std::uint64_t hundreds = ((halves * kDivideBy100Factor) >> kDivideBy100Shift) & kLow7In32;
  const std::uint64_t pairs = halves + hundreds * ((1 << 16) - 100);
  const std::uint64_t tens = ((pairs * kDivideBy10Factor) >> kDivideBy10Shift) & kLow4In16;
  const std::uint64_t digits = pairs + tens * ((1 << 8) - 10);
  return byteReversed(digits | kAsciiZeros);
}

// Stores the eight bytes of word at out[0..7], the lowest byte first: as
// one store where the lowest byte comes first in memory, byte by byte from
// the lowest otherwise.
inline void storeWordLowFirst(std::uint64_t word, char* out) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, sizeof word);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
  }
}

// Writes x (< 10^8) as exactly eight digits with leading zeros at
// out[0..7].
inline void writeEightDigits(std::uint32_t x, char* out) noexcept {
  storeWordLowFirst(eightDigitWord(x), out);
}

// Writes the eight digits of high and then the eight digits of low (both
// < 10^8, leading zeros kept) at out[0..15]: two eightDigitWord, the form
// for every target.
inline void writeSixteenDigitsPortable(std::uint32_t high, std::uint32_t low, char* out) noexcept {
  storeWordLowFirst(eightDigitWord(high), out);
  storeWordLowFirst(eightDigitWord(low), out + 8);
}

#if defined(__SSE2__)
// writeSixteenDigitsPortable in the 16 byte lanes of one SSE2 register: the
// same splits as eightDigitWord, both groups at once, with the quotient of
// each split in the lower lane half so that the digits come out in order.
// Each group is split into four-digit halves (32-bit lanes), each half into
// pairs (16-bit lanes), each pair into digits (8-bit lanes).
inline void writeSixteenDigitsSse2(std::uint32_t high, std::uint32_t low, char* out) noexcept {
  CONVERTER_PRECONDITION(high < 100000000 && low < 100000000);
  // x / 10^4 = (x * 3518437209) >> 45 for every x < 2^32: 3518437209 =
  // ceil(2^45 / 10^4) exceeds 2^45 / 10^4 by 0.9, so the excess stays below
  // 2^32 * 0.9 / 2^45 < 1/10^4. The product is 64 bits, one per group.
  const __m128i groups = _mm_set_epi64x(static_cast<long long>(low), static_cast<long long>(high));
  const __m128i upper =
      _mm_srli_epi64(_mm_mul_epu32(groups, _mm_set1_epi32(static_cast<int>(3518437209u))), 45);
  const __m128i lower = _mm_sub_epi32(groups, _mm_mul_epu32(upper, _mm_set1_epi32(10000)));
  // The four halves in order, one to a 32-bit lane (< 10^4 < 2^16).
  const __m128i halves = _mm_or_si128(upper, _mm_slli_epi64(lower, 32));
  // y / 100 = (y * 5243) >> 19 for y < 10^4: 5243 = ceil(2^19 / 100)
  // exceeds 2^19 / 100 by 0.12, and 10^4 * 0.12 / 2^19 < 1/100. The upper
  // 16 bits of each lane are 0 and multiplied by 0, so they stay 0.
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(halves, _mm_set1_epi32(5243)), 3);
  const __m128i belowHundred =
      _mm_sub_epi16(halves, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100)));
  // The eight pairs in order, one to a 16-bit lane (< 100).
  const __m128i pairs = _mm_or_si128(hundreds, _mm_slli_epi32(belowHundred, 16));
  // p / 10 = (p * 6554) >> 16 for p < 100: 6554 = ceil(2^16 / 10) exceeds
  // 2^16 / 10 by 0.4, and 100 * 0.4 / 2^16 < 1/10.
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  const __m128i digits = _mm_or_si128(tens, _mm_slli_epi16(ones, 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(digits, _mm_set1_epi8('0')));
}
#endif

// writeSixteenDigitsPortable, with SSE2 where the target has it (the same
// bytes).
inline void writeSixteenDigits(std::uint32_t high, std::uint32_t low, char* out) noexcept {
#if defined(__SSE2__)
  writeSixteenDigitsSse2(high, low, out);
#else
  writeSixteenDigitsPortable(high, low, out);
#endif
}

// Writes v as exactly 18 digits with leading zeros at out[0..17]. Domain:
// v < 10^18. Splits v by constant divisions into a leading pair and two
// eight-digit groups.
inline void writeEighteenDigits(std::uint64_t v, char* out) noexcept {
  constexpr std::uint64_t kTenToEight = 100000000;  // 10^8: one group's range
  constexpr std::uint64_t kTenToSixteen = kTenToEight * kTenToEight;
  CONVERTER_PRECONDITION(v < kTenToSixteen * 100);
  const std::uint64_t rest = v % kTenToSixteen;
  writeDigitPair(static_cast<std::uint32_t>(v / kTenToSixteen % 100), out);
  writeEightDigits(static_cast<std::uint32_t>(rest / kTenToEight), out + 2);
  writeEightDigits(static_cast<std::uint32_t>(rest % kTenToEight), out + 10);
}

// Writes the first 16 of the 18 digits of v (with leading zeros) at
// out[0..15], the last two being left out. Domain: v < 10^18. Two
// eight-digit groups: v / 10^10 and v / 100 less 10^8 times that.
inline void writeLeadingSixteenDigits(std::uint64_t v, char* out) noexcept {
  constexpr std::uint64_t kTenToEight = 100000000;  // 10^8: one group's range
  constexpr std::uint64_t kTenToTen = kTenToEight * 100;
  CONVERTER_PRECONDITION(v < kTenToTen * kTenToEight);
  const std::uint64_t high = v / kTenToTen;  // < 10^8
  writeSixteenDigits(static_cast<std::uint32_t>(high),
                     static_cast<std::uint32_t>(v / 100 - high * kTenToEight), out);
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
  CONVERTER_PRECONDITION(v < kTenToEighteen && count >= 1 && count <= kDigitCount);
  const std::uint64_t sum = v + kHalfUnit[count];  // < 2 * 10^18 < 2^64
  if (sum >= kTenToEighteen) return {kTenToEighteen / 10, true};
  return {sum, false};
}

}  // namespace numtext
