#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "numtext/extended_real.h"
#include "precondition/precondition.h"

namespace numtext {

// kSmallPowersOfTen[i] = 10^i; each converts to ExtendedReal exactly.
inline constexpr std::array<std::int32_t, 8> kSmallPowersOfTen = {1,     10,     100,     1000,
                                                                  10000, 100000, 1000000, 10000000};

// kLargePowersOfTen[k] is the ExtendedReal nearest to 10^(8 * 2^k).
// 10^8 and 10^16 are exact (10^16 < 2^64 and 10^16 = 2^16 * 5^16 with
// 5^16 < 2^38); the others are rounded, and none of them is a tie.
inline constexpr std::array<ExtendedReal, 10> kLargePowersOfTen = {
    ExtendedReal::fromBits(0x4019, 0xBEBC200000000000u),  // 10^8, exact
    ExtendedReal::fromBits(0x4034, 0x8E1BC9BF04000000u),  // 10^16, exact
    ExtendedReal::fromBits(0x4069, 0x9DC5ADA82B70B59Eu),  // 10^32, rounded up
    ExtendedReal::fromBits(0x40D3, 0xC2781F49FFCFA6D5u),  // 10^64, rounded down
    ExtendedReal::fromBits(0x41A8, 0x93BA47C980E98CE0u),  // 10^128, rounded up
    ExtendedReal::fromBits(0x4351, 0xAA7EEBFB9DF9DE8Eu),  // 10^256, rounded up
    ExtendedReal::fromBits(0x46A3, 0xE319A0AEA60E91C7u),  // 10^512, rounded up
    ExtendedReal::fromBits(0x4D48, 0xC976758681750C17u),  // 10^1024, rounded down
    ExtendedReal::fromBits(0x5A92, 0x9E8B3B5DC53D5DE5u),  // 10^2048, rounded up
    ExtendedReal::fromBits(0x7525, 0xC46052028A20979Bu),  // 10^4096, rounded up
};

// A power of ten as the step-by-step construction below leaves it, with the
// flags that construction raises.
struct TabulatedPowerOfTen {
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::uint8_t flags;  // ArithmeticFlags::kInexact where a product rounded, else 0
};

// The powers 10^0 .. 10^kTabulatedPowerLimit are looked up instead of built.
// 350 covers every scale that formatting passes for a double (-290 to 341)
// and those of the tokens of an ordinary listing, cell texts included (down
// to -338 for 4.94065645841247E-0324); beyond it the power is built.
inline constexpr int kTabulatedPowerLimit = 350;
extern const std::array<TabulatedPowerOfTen, kTabulatedPowerLimit + 1> kTabulatedPowersOfTen;
// kTabulatedReciprocals[m] = detail::reciprocalOfNormalised of the
// significand of kTabulatedPowersOfTen[m]: dividing by a tabulated power
// needs no division of significands.
extern const std::array<std::uint64_t, kTabulatedPowerLimit + 1> kTabulatedReciprocals;

// x * 10^n for -8192 <= n <= 8192, in this fixed order of roundings:
//   |n| > 4096: x is first multiplied (n > 0) or divided (n < 0) by
//   kLargePowersOfTen[9] and n moves 4096 towards 0;
//   n == 0: x is returned unchanged, bit for bit;
//   the power p = 10^|n| is built from kSmallPowersOfTen[|n| mod 8] times
//   the kLargePowersOfTen[k] for the set bits k of |n| div 8, in increasing
//   k, each product rounded on its own;
//   the result is x * p (n > 0) or x / p (n < 0), one rounding.
// |n| <= 27 makes p exact, so the result is then correctly rounded.
// For |n| <= kTabulatedPowerLimit, p and the flags its construction raises
// come from kTabulatedPowersOfTen: the same bits, with no arithmetic, and a
// division by p takes its reciprocal from kTabulatedReciprocals.
// Overflow gives infinity, underflow a subnormal or zero, with their flags.
// Always inlined: at its calls in the tool (reading and formatting) its
// tabulated path is a table look-up and one operation, less work than a
// call and its return, and the general path it carries makes it look larger
// to the compiler than that.
// FlagRaising::kSkip: the same value, the flags unspecified.
template <FlagRaising kFlags = FlagRaising::kRaise>
[[gnu::always_inline]] inline ExtendedReal scaleByPowerOfTen(ExtendedReal x,
                                                             std::int16_t n) noexcept;

// The largest |n| of scaleByPowerOfTen.
inline constexpr int kMaxPowerOfTenScale = 8192;

namespace detail {
// The exponent fields of a normal x whose product with, or quotient by,
// every tabulated power is normal with room for the rounding carry: a
// tabulated power lies in [1, 2^1163) (10^350 < 2^1162.7), so with x's field
// from kScaleSafeFieldMargin to kScaleSafeFieldLimit the unrounded result's
// field stays within 1200 - 1163 = 37 and 7FFEh - 1200 + 1163 < 7FFDh. Every
// value that the tool scales lies there: the accumulated digits (1 to
// 2^64) and the widened doubles (from 2^-1074).
inline constexpr int kScaleSafeFieldMargin = 1200;
inline constexpr int kScaleSafeFieldLimit = 0x7FFE - kScaleSafeFieldMargin;

// scaleByPowerOfTen for every n of its domain; the inline part below takes
// only the tabulated powers itself.
ExtendedReal scaleByPowerOfTenGeneral(ExtendedReal x, std::int16_t n) noexcept;

// 10^magnitude built step by step, as scaleByPowerOfTen builds its power:
// kSmallPowersOfTen[magnitude mod 8] times the kLargePowersOfTen[k] of the
// set bits k of magnitude div 8, in increasing k, each product rounded (and
// raising kInexact) on its own. Domain: magnitude <= 4096.
ExtendedReal stepwisePowerOfTen(unsigned magnitude) noexcept;

// The value significand * 2^(field - 16383 - 63) times 10^n, rounded once
// as scaleByPowerOfTen rounds it, unpacked and raising no flag. Domain:
// bit 63 of significand set, field from kScaleSafeFieldMargin to
// kScaleSafeFieldLimit (the result is then normal with room for the carry),
// |n| <= kTabulatedPowerLimit. n = 0 multiplies by the tabulated 10^0 = 1,
// which leaves the value as it is without a branch of its own.
[[gnu::always_inline]] inline RoundedSignificand scaleSignificandByTabulatedPower(
    int field, std::uint64_t significand, int n) noexcept {
  CONVERTER_PRECONDITION((significand & ExtendedReal::kIntegerBit) != 0 &&
                         field >= kScaleSafeFieldMargin && field <= kScaleSafeFieldLimit &&
                         n >= -kTabulatedPowerLimit && n <= kTabulatedPowerLimit);
  if (n >= 0) {
    const TabulatedPowerOfTen& power = kTabulatedPowersOfTen[static_cast<std::size_t>(n)];
    return roundSignificand(
        multiplySignificands(field, significand, power.signExponent, power.significand));
  }
  const auto magnitude = static_cast<std::size_t>(-n);
  const TabulatedPowerOfTen& power = kTabulatedPowersOfTen[magnitude];
  const std::uint64_t divisor = power.significand;
  const std::uint64_t reciprocal = kTabulatedReciprocals[magnitude];
  const UnroundedResult quotient =
      divideAligned(alignDividend(field, significand, power.signExponent, divisor), divisor,
                    DivideByReciprocal{divisor, reciprocal});
  return {quotient.field, roundedHigh(quotient)};  // a quotient never carries (divideAligned)
}

}  // namespace detail

template <FlagRaising kFlags>
[[gnu::always_inline]] inline ExtendedReal scaleByPowerOfTen(ExtendedReal x,
                                                             std::int16_t n) noexcept {
  CONVERTER_PRECONDITION(n >= -kMaxPowerOfTenScale && n <= kMaxPowerOfTenScale);
  const int magnitude = n < 0 ? -n : n;
  if (magnitude > kTabulatedPowerLimit) [[unlikely]] {
    return detail::scaleByPowerOfTenGeneral(x, n);
  }
  if (n == 0) return x;
  const TabulatedPowerOfTen& entry = kTabulatedPowersOfTen[static_cast<std::size_t>(magnitude)];
  const std::uint64_t reciprocal = kTabulatedReciprocals[static_cast<std::size_t>(magnitude)];
  const int field = x.exponentField();
  if (static_cast<unsigned>(field - detail::kScaleSafeFieldMargin) <=
      static_cast<unsigned>(detail::kScaleSafeFieldLimit - detail::kScaleSafeFieldMargin))
      [[likely]] {
    if constexpr (kFlags == FlagRaising::kRaise) raiseArithmeticFlags(entry.flags);
    // The product or quotient is normal with room for the rounding carry,
    // so it is rounded at once: the same steps as * and / without their
    // range tests.
    const auto sign = static_cast<std::uint16_t>(x.signExponent() & ExtendedReal::kSignMask);
    if constexpr (kFlags == FlagRaising::kSkip) {
      const detail::RoundedSignificand r =
          detail::scaleSignificandByTabulatedPower(field, x.significand(), n);
      return ExtendedReal::fromBits(static_cast<std::uint16_t>(sign | r.field), r.significand);
    }
    if (n > 0) {
      return detail::roundNormal<kFlags>(
          sign, detail::multiplySignificands(field, x.significand(), entry.signExponent,
                                             entry.significand));
    }
    const std::uint64_t divisor = entry.significand;
    return detail::roundNormal<kFlags>(
        sign, detail::divideAligned(
                  detail::alignDividend(field, x.significand(), entry.signExponent, divisor),
                  divisor, detail::DivideByReciprocal{divisor, reciprocal}));
  }
  raiseArithmeticFlags(entry.flags);
  const ExtendedReal power = ExtendedReal::fromBits(entry.signExponent, entry.significand);
  if (n > 0) return x * power;
  return divideWithReciprocal(x, power, reciprocal);
}

}  // namespace numtext
