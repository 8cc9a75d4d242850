#pragma once

// The arithmetic stage of scientific formatting: a finite non-zero value
// becomes its decimal exponent E and an 18-digit integer v. An estimate of E
// from the binary exponent, one scaling by a power of ten, a rounding to an
// integer and, where the estimate was one too low, one division by ten.
// Arithmetic alone: the text stage (scientific_text.h) makes the characters.

#include <cstdint>

#include "numtext/extended_real.h"
#include "precondition/precondition.h"
#include "scale_by_power_of_ten.h"

namespace numtext {

// kDigitBound = 10^18, exact (10^18 < 2^64).
inline constexpr ExtendedReal kDigitBound = ExtendedReal::fromBits(0x403A, 0xDE0B6B3A76400000u);

namespace detail {

// The estimate of a value's decimal exponent from its binary exponent e:
// E = floor(e * 19728 / 65536). 19728 = floor(65536 * log10(2)) =
// floor(19728.3...), so c = 19728 / 65536 = 0.301025... lies below
// log10(2) = 0.301029... by d < 4.7e-6, and |e| * d < 0.077 for |e| <=
// 16383. With F = floor(e * log10(2)):
// - e >= 0: e * c lies at most 0.077 below e * log10(2), so E is F or
//   F - 1 (F - 1 for 617 of the exponents 1..16383);
// - e < 0: e * c lies at most 0.077 above e * log10(2), so E is F or
//   F + 1 (F + 1 for 620 of the exponents -16383..-1, -877 and -681 among
//   them).
// A value x with 2^e <= x < 2^(e+1) has the decimal exponent D =
// floor(log10(x)), F or F + 1. So E is D - 1, D or, for e < 0 alone, D + 1:
// E = F - 1 with D = F + 1 would need log10(2) + 0.077 >= 1. Hence
// 10^16 <= x * 10^(17 - E) < 10^19: one correction by ten (for E = D - 1)
// brings the scaled value below 10^18, and where E = D + 1 it stays below
// 10^17, and the first digit is 0.
inline constexpr std::int32_t kLog10Of2Times65536 = 19728;
inline constexpr int kLog10Of2Shift = 16;

// E = floor(e * 19728 / 65536) for a binary exponent e in -16383..16383 (the
// product fits 32 bits; >> on a negative value is arithmetic, a floor, in
// C++20). |E| <= 4932.
constexpr std::int16_t decimalExponentEstimate(std::int32_t binaryExponent) noexcept {
  CONVERTER_PRECONDITION(binaryExponent >= -16383 && binaryExponent <= 16383);
  return static_cast<std::int16_t>((binaryExponent * kLog10Of2Times65536) >> kLog10Of2Shift);
}

// kDigitBound as an integer, for comparing the rounded scaled value.
// kDigitBound is significand * 2^(59 - 63): its integer is the significand
// shifted right by four.
static_assert(kDigitBound.exponentField() == ExtendedReal::kExponentBias + 59);
inline constexpr std::uint64_t kDigitBoundInteger = kDigitBound.significand() >> (63 - 59);

}  // namespace detail

// A positive value as E and v with value ~ v * 10^(E - 17) and v < 10^18.
// v < 10^17 (a leading digit 0) where the estimate of E was one above the
// value's decimal exponent D (kLog10Of2Times65536).
struct ScaledDecimal {
  std::int16_t exponent = 0;  // E
  std::uint64_t digits = 0;   // v, the 18-digit integer
};

namespace detail {

// The nearest integer, ties to even, to significand * 2^-fractionBits, for
// 0 <= fractionBits <= 63, in integer code.
inline std::uint64_t nearestIntegerOfSignificand(std::uint64_t significand,
                                                 int fractionBits) noexcept {
  CONVERTER_PRECONDITION(fractionBits >= 0 && fractionBits <= 63);
  // No branch, as whether it rounds up is random in the data.
  return (significand >> fractionBits) + (roundsUpDropping(significand, fractionBits) ? 1 : 0);
}

}  // namespace detail

// The nearest integer to x, ties to even, as a 64-bit unsigned integer,
// in integer code. Domain: x finite, 0 <= x < 2^64.
inline std::uint64_t nearestInteger(ExtendedReal x) noexcept {
  CONVERTER_PRECONDITION(!x.isNegative() && x.exponentField() < ExtendedReal::kExponentBias + 64);
  // x = significand * 2^-fractionBits, with fractionBits >= 0 as x < 2^64.
  const int fractionBits = 63 - (static_cast<int>(x.exponentField()) - ExtendedReal::kExponentBias);
  const std::uint64_t significand = x.significand();
  if (fractionBits > 63) [[unlikely]] {  // x < 1: 1 only above the half
    return fractionBits == 64 && significand > ExtendedReal::kIntegerBit ? 1 : 0;
  }
  return detail::nearestIntegerOfSignificand(significand, fractionBits);
}

// v / 10 rounded once to a 64-bit significand (nearest, ties to even) and
// that rounded to the nearest integer (ties to even): the same as
// ExtendedReal division by 10 followed by nearestInteger, in integer code.
// With v = 10 * quotient + remainder, v / 10 = quotient + remainder / 10 has
// 3 to 7 bits after the point in its significand (10^17 <= quotient < 2^61),
// so the first rounding moves remainder / 10 by at most 2^-4: it stays
// below the half for remainder <= 4 (0.4 + 1/16 < 1/2), above it for
// remainder >= 6 (0.6 - 1/16 > 1/2) and below 1 (0.9 + 1/16), and is the
// half exactly for remainder = 5. So the first rounding never changes the
// second, which is the nearest integer to quotient + remainder / 10, ties to
// even. Domain: 10^18 <= v < 2^64.
inline std::uint64_t roundedTenth(std::uint64_t v) noexcept {
  CONVERTER_PRECONDITION(v >= detail::kDigitBoundInteger);
  const std::uint64_t ten = static_cast<std::uint64_t>(kSmallPowersOfTen[1]);
  const std::uint64_t quotient = v / ten;
  const std::uint64_t remainder = v % ten;
  // Above the half (remainder > 5), or at it (5) with quotient odd, is
  // 2 * remainder + (quotient & 1) > 10. No branch, as whether it rounds up
  // is random in the data.
  return quotient + (2 * remainder + (quotient & 1) > ten ? 1 : 0);
}

// The correction of the estimate of E upward: when v >= 10^18, v / 10
// rounded as roundedTenth rounds it, and E + 1; otherwise scaled as it is.
// Afterwards v < 10^18. Domain: v < 2^64 (so below 10^19 after the scaling).
inline ScaledDecimal correctedByTen(ScaledDecimal scaled) noexcept {
  if (scaled.digits >= detail::kDigitBoundInteger) {
    scaled.digits = roundedTenth(scaled.digits);
    ++scaled.exponent;
  }
  return scaled;
}

// Arithmetic stage. Domain: magnitude positive, with an exponent field from
// 1 to 7FFEh (every widened non-zero finite double). e is its binary
// exponent, E = floor(e * 19728 / 65536), v = scaleByPowerOfTen(magnitude,
// 17 - E) rounded to an integer (nearest, ties to even); when v >= 10^18,
// v = v / 10 (one rounding) rounded to an integer again, and E + 1. Raises
// the flags of its ExtendedReal operations (FlagRaising::kSkip: the same
// digits, the flags unspecified); the caller chooses the mode.
template <FlagRaising kFlags = FlagRaising::kRaise>
inline ScaledDecimal scaleToEighteenDigits(ExtendedReal magnitude) noexcept {
  CONVERTER_PRECONDITION(!magnitude.isNegative() && magnitude.exponentField() >= 1 &&
                         magnitude.exponentField() < ExtendedReal::kMaxExponentField);
  const std::int32_t binaryExponent =
      static_cast<std::int32_t>(magnitude.exponentField()) - ExtendedReal::kExponentBias;
  const std::int16_t exponent = detail::decimalExponentEstimate(binaryExponent);
  // |exponent| <= 4932, so 17 - exponent fits 16 bits. The estimate is at
  // least D - 1 (kLog10Of2Times65536), so the scaled value stays below
  // 10^19 < 2^64.
  return correctedByTen({exponent, nearestInteger(scaleByPowerOfTen<kFlags>(
                                       magnitude, static_cast<std::int16_t>(17 - exponent)))});
}

namespace detail {

// A normal double's magnitude scaled for its 18 digits, before the rounding
// to an integer: E's estimate, and scaled = scaleByPowerOfTen(magnitude,
// 17 - E) unpacked, 10^16 <= scaled < 10^19, with 0 to 10 bits after the
// point (the estimate of E is at most D + 1 and at least D - 1;
// kLog10Of2Times65536).
struct ScaledSignificand {
  std::int16_t exponent;
  RoundedSignificand scaled;
};

// The bits of the scaled value after its point: its integer is
// scaled.significand >> fractionBits.
constexpr int fractionBitsOf(const RoundedSignificand& scaled) noexcept {
  return ExtendedReal::kExponentBias + 63 - scaled.field;
}

// The scaling of a normal double: its value is significand *
// 2^(doubleField - 1023 - 63), doubleField being the double's exponent
// field, 1 to 7FEh, and significand its widened significand (bit 63 the
// integer bit, the 52 fraction bits below it, the low 11 bits clear). E is
// the estimate from the binary exponent, and the value is scaled by 10^power
// with power = 17 - E, in the widened field. For a normal double E lies in
// -308..308, so power lies in -291..325: a tabulated power, and a widened
// field (15361 to 17406) that keeps every product and quotient by it normal,
// so the scaling is one multiplication or division of significands and one
// rounding.
struct DoubleScale {
  int field;              // the widened exponent field
  std::int16_t exponent;  // E
  int power;              // 17 - E
};
constexpr DoubleScale doubleScale(int doubleField) noexcept {
  constexpr int kDoubleBias = 1023;
  CONVERTER_PRECONDITION(doubleField >= 1 && doubleField <= 0x7FE);
  static_assert(kTabulatedPowerLimit >= 325 && kScaleSafeFieldMargin <= 1 + 15360 - 1023 &&
                    kScaleSafeFieldLimit >= 0x7FE + 15360 - 1023,
                "every normal double scales by a tabulated power, inside the safe fields");
  const std::int16_t exponent = decimalExponentEstimate(doubleField - kDoubleBias);
  return {doubleField + (ExtendedReal::kExponentBias - kDoubleBias), exponent, 17 - exponent};
}

// The scaling of doubleScale in integer code on the significand, raising no
// flag, for the double given unpacked as there.
inline ScaledSignificand scaleWidenedDouble(int doubleField, std::uint64_t significand) noexcept {
  CONVERTER_PRECONDITION((significand & ExtendedReal::kIntegerBit) != 0 &&
                         (significand & 0x7FF) == 0);
  const DoubleScale scale = doubleScale(doubleField);
  return {scale.exponent, scaleSignificandByTabulatedPower(scale.field, significand, scale.power)};
}

// The arithmetic stage of a normal double, given unpacked as for
// scaleWidenedDouble, up to the correction of the estimate: E's estimate and
// v = scaleByPowerOfTen(magnitude, 17 - E) rounded to an integer (nearest,
// ties to even), 10^16 <= v < 10^19.
inline ScaledDecimal scaleWidenedDoubleUncorrected(int doubleField,
                                                   std::uint64_t significand) noexcept {
  const ScaledSignificand s = scaleWidenedDouble(doubleField, significand);
  return {s.exponent, nearestIntegerOfSignificand(s.scaled.significand, fractionBitsOf(s.scaled))};
}

// scaleWidenedDoubleUncorrected of a normal double given by its bits (the
// sign bit is ignored). Domain: the exponent field of bits from 1 to 7FEh.
inline ScaledDecimal scaleNormalDoubleUncorrected(std::uint64_t bits) noexcept {
  const int doubleField = static_cast<int>((bits >> 52) & 0x7FF);
  CONVERTER_PRECONDITION(doubleField >= 1 && doubleField <= 0x7FE);
  // The widened value: the 52 fraction bits below the integer bit.
  return scaleWidenedDoubleUncorrected(doubleField, (bits << 11) | ExtendedReal::kIntegerBit);
}

}  // namespace detail

// scaleToEighteenDigits of the magnitude of a normal double, given by its
// bits (the sign bit is ignored): the same E and v, bit for bit, in integer
// code, raising no flag: scaleNormalDoubleUncorrected and, when v >= 10^18,
// v / 10 rounded to an integer and E + 1. Domain: the exponent field of
// bits from 1 to 7FEh.
inline ScaledDecimal scaleNormalDoubleToEighteenDigits(std::uint64_t bits) noexcept {
  return correctedByTen(detail::scaleNormalDoubleUncorrected(bits));
}

namespace detail {

// The widened significand of the double nearest to a value, ties to even:
// the value is significand * 2^(doubleField - 1023 - 63), bit 63 of
// significand set, and doubleField from 1 to 7FDh, so that the double is
// normal also after the rounding's carry (roundToNormalDouble's domain,
// whose rounding this is, bit for bit). The 64-bit significand is rounded
// to 53 bits in place and the 11 bits below them are cleared; a carry out
// of the 64 bits raises doubleField by one.
inline std::uint64_t nearestDoubleSignificand(int& doubleField,
                                              std::uint64_t significand) noexcept {
  CONVERTER_PRECONDITION(isNormalDoubleAfterCarry(doubleField) &&
                         (significand & ExtendedReal::kIntegerBit) != 0);
  constexpr int kDroppedBits = 11;  // 64 - 53
  constexpr std::uint64_t kDroppedMask = (std::uint64_t{1} << kDroppedBits) - 1;
  // With the dropped bits d (0 to 7FFh) and the last kept bit b, d + 3FFh +
  // b reaches 800h, the carry into the kept bits, exactly when d > 400h (above
  // the half) or d = 400h and b = 1 (at the half, kept odd): round to
  // nearest, ties to even. The same test as roundsUpDropping, without a
  // branch.
  const std::uint64_t increment = (kDroppedMask >> 1) + ((significand >> kDroppedBits) & 1);
  std::uint64_t rounded = significand + increment;
  if (rounded < significand) [[unlikely]] {
    // The carry ran out of the 64 bits: 2^64 is the integer bit of the next
    // field (a double's significand of all ones rounded up).
    rounded = ExtendedReal::kIntegerBit;
    ++doubleField;
  }
  return rounded & ~kDroppedMask;
}

}  // namespace detail

}  // namespace numtext
