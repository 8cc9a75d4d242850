#pragma once

#include <bit>
#include <cstdint>

#include "precondition/precondition.h"

namespace numtext::detail {

// An unsigned 128-bit integer as two 64-bit halves: value = high * 2^64 + low.
struct UInt128 {
  std::uint64_t high;
  std::uint64_t low;
};

// The exact 128-bit product of two 64-bit integers, in portable C++ (four
// 32 x 32 -> 64 partial products).
constexpr UInt128 multiply64Portable(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t kLowMask = 0xFFFFFFFFu;  // 2^32 - 1
  const std::uint64_t a0 = a & kLowMask, a1 = a >> 32;
  const std::uint64_t b0 = b & kLowMask, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // middle <= 3 * (2^32 - 1): no overflow; the high sum cannot overflow either,
  // since the whole product is below 2^128.
  const std::uint64_t middle = (p00 >> 32) + (p01 & kLowMask) + (p10 & kLowMask);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kLowMask)};
}

// floor((high * 2^64 + low) / divisor) and the remainder in *remainder.
// Domain: high < divisor (so the quotient fits 64 bits; divisor != 0
// follows). Portable C++: a two-step long division in 32-bit digits after
// normalising the divisor.
constexpr std::uint64_t divide128By64Portable(std::uint64_t high, std::uint64_t low,
                                              std::uint64_t divisor,
                                              std::uint64_t* remainder) noexcept {
  CONVERTER_PRECONDITION(high < divisor);
  constexpr std::uint64_t kLowMask = 0xFFFFFFFFu;  // 2^32 - 1
  constexpr std::uint64_t kBase = 0x100000000u;    // 2^32
  const int shift = std::countl_zero(divisor);
  divisor <<= shift;
  if (shift != 0) {
    high = (high << shift) | (low >> (64 - shift));
    low <<= shift;
  }
  const std::uint64_t divisorHigh = divisor >> 32;
  const std::uint64_t divisorLow = divisor & kLowMask;
  const std::uint64_t low1 = low >> 32;
  const std::uint64_t low0 = low & kLowMask;

  // First quotient digit: estimate from the top digit of the divisor, then
  // correct (at most twice, as the divisor is normalised).
  std::uint64_t q1 = high / divisorHigh;
  std::uint64_t r = high - q1 * divisorHigh;
  while (q1 >= kBase || q1 * divisorLow > ((r << 32) | low1)) {
    --q1;
    r += divisorHigh;
    if (r >= kBase) break;
  }
  // The partial remainder is below the divisor, so the wrapping arithmetic
  // modulo 2^64 gives it exactly.
  const std::uint64_t partial = ((high << 32) | low1) - q1 * divisor;

  std::uint64_t q0 = partial / divisorHigh;
  r = partial - q0 * divisorHigh;
  while (q0 >= kBase || q0 * divisorLow > ((r << 32) | low0)) {
    --q0;
    r += divisorHigh;
    if (r >= kBase) break;
  }
  *remainder = (((partial << 32) | low0) - q0 * divisor) >> shift;
  return (q1 << 32) | q0;
}

// The reciprocal of a normalised divisor (bit 63 set) for
// divide128By64WithReciprocal: floor((2^128 - 1) / divisor) - 2^64, which
// lies in [0, 2^64) because 2^63 <= divisor < 2^64. Computed as one long
// division: 2^128 - 1 - 2^64 * divisor = (2^64 - 1 - divisor) * 2^64 +
// (2^64 - 1), and 2^64 - 1 - divisor = ~divisor < divisor. Domain: bit 63
// of divisor set.
constexpr std::uint64_t reciprocalOfNormalised(std::uint64_t divisor) noexcept {
  CONVERTER_PRECONDITION((divisor >> 63) != 0);
  std::uint64_t remainder = 0;
  return divide128By64Portable(~divisor, ~std::uint64_t{0}, divisor, &remainder);
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 NativeUInt128;

inline UInt128 multiply64(std::uint64_t a, std::uint64_t b) noexcept {
  const NativeUInt128 p = static_cast<NativeUInt128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}

// Same contract as divide128By64Portable, by the compiler's division,
// which leaves the choice of instruction or routine to the compiler rather
// than tying it to the 128-by-64-bit division of one processor family: the
// divisions on the tool's hot paths go through a reciprocal
// (divide128By64WithReciprocal), so this one serves only the general
// division, whose divisor has no reciprocal at hand.
inline std::uint64_t divide128By64(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                   std::uint64_t* remainder) noexcept {
  CONVERTER_PRECONDITION(high < divisor);
  const NativeUInt128 dividend = (static_cast<NativeUInt128>(high) << 64) | low;
  const auto quotient = static_cast<std::uint64_t>(dividend / divisor);
  *remainder = low - quotient * divisor;  // exact modulo 2^64, and below the divisor
  return quotient;
}
#else
inline UInt128 multiply64(std::uint64_t a, std::uint64_t b) noexcept {
  return multiply64Portable(a, b);
}

inline std::uint64_t divide128By64(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                   std::uint64_t* remainder) noexcept {
  return divide128By64Portable(high, low, divisor, remainder);
}
#endif

// floor((high * 2^64 + low) / divisor) and the remainder, for a divisor with
// bit 63 set, high < divisor and reciprocal = reciprocalOfNormalised(divisor):
// the same results as divide128By64, with two multiplications and no
// division instruction or runtime call: a 128-by-64-bit division is a long
// instruction or a call on every target, and where one reciprocal serves
// many divisions (a table of them, computed once) two multiplications take
// its place. The quotient estimate is
// (2^64 + reciprocal) * high / 2^64 + low / 2^64 + 1, truncated; it is at
// most one too large or, rarely, one too small, and the remainder, computed
// exactly modulo 2^64 and compared against the estimate's fraction, fixes
// it.
inline std::uint64_t divide128By64WithReciprocal(std::uint64_t high, std::uint64_t low,
                                                 std::uint64_t divisor, std::uint64_t reciprocal,
                                                 std::uint64_t* remainder) noexcept {
  CONVERTER_PRECONDITION((divisor >> 63) != 0 && high < divisor &&
                         reciprocal == reciprocalOfNormalised(divisor));
  const UInt128 product = multiply64(reciprocal, high);
  const std::uint64_t fraction = product.low + low;
  std::uint64_t quotient = product.high + high + 1 + (fraction < low ? 1 : 0);
  std::uint64_t rest = low - quotient * divisor;  // exact modulo 2^64
  // The estimate was one too large when rest > fraction; that is frequent
  // and random, so it is undone by a mask rather than a branch.
  const std::uint64_t tooLarge = std::uint64_t{0} - static_cast<std::uint64_t>(rest > fraction);
  quotient += tooLarge;  // minus one, or plus zero
  rest += divisor & tooLarge;
  if (rest >= divisor) [[unlikely]] {  // one too small
    ++quotient;
    rest -= divisor;
  }
  *remainder = rest;
  return quotient;
}

}  // namespace numtext::detail
