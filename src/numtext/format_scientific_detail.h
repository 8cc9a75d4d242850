#pragma once

// The stages of formatScientific, each usable on its own (tests run them
// one by one); the tool itself calls formatScientific alone. They are
// defined here, inline, so that formatScientific runs them without calls.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "digit_string.h"
#include "numtext/extended_real.h"
#include "numtext/format_scientific.h"
#include "precondition/precondition.h"
#include "scale_by_power_of_ten.h"
#include "textio/line_text.h"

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

// The longest text of a finite value: sign, 18 digits, ".", "E", exponent
// sign and four digits.
inline constexpr std::size_t kMaxTextLength = 1 + 18 + 1 + 1 + 1 + 4;

// kDigitBound as an integer, for comparing the rounded scaled value.
inline constexpr std::uint64_t kDigitBoundInteger = kTenToEighteen;
static_assert(kDigitBound.exponentField() == ExtendedReal::kExponentBias + 59 &&
                  (kDigitBound.significand() >> (63 - 59)) == kDigitBoundInteger,
              "kDigitBound is 10^18 = significand * 2^(59 - 63)");

// The length of the text of a finite value with count significant digits:
// sign, first digit, "." and count - 1 digits when count > 1, then "E", the
// exponent sign and four digits.
constexpr std::size_t textLength(std::size_t count) noexcept {
  return (count > 1 ? count + 2 : 2) + 6;
}

// Writes the text of composeScientific, without the field, at
// text[0 .. textLength(count) - 1]; text[textLength(count) .. 19] may be
// overwritten on the way. Domain: text has room for kMaxTextLength
// characters, 1 <= count <= 18, digits < 10^18, |exponent| <= 9998.
inline void composeText(char* text, bool negative, std::int16_t exponent, std::uint64_t digits,
                        std::size_t count) noexcept {
  CONVERTER_PRECONDITION(count >= 1 && count <= kDigitCount && digits < kTenToEighteen &&
                         exponent >= -9998 && exponent <= 9998);
  // The 18 digits go to text[2..19]; the first then moves to text[1] and
  // the "." takes its place, so the next count - 1 digits are already where
  // they belong.
  const RoundedDigits rounded = roundHalfUp(digits, count);
  const int e = rounded.carriedOut ? exponent + 1 : exponent;
  if (count <= 16) {
    writeLeadingSixteenDigits(rounded.digits, text + 2);  // the two left out are not shown
  } else {
    writeEighteenDigits(rounded.digits, text + 2);
  }
  text[0] = negative ? '-' : ' ';
  text[1] = text[2];
  std::size_t length = 2;
  if (count > 1) {
    text[2] = '.';
    length = count + 2;
  }
  text[length++] = 'E';
  text[length++] = e < 0 ? '-' : '+';
  const std::uint32_t magnitude = static_cast<std::uint32_t>(e < 0 ? -e : e);
  writeDigitPair(magnitude / 100, text + length);
  writeDigitPair(magnitude % 100, text + length + 2);
}

// The significant digits of a cell, whose text fills kCellWidth.
inline constexpr std::size_t kCellDigitCount = 15;
static_assert(textLength(kCellDigitCount) == static_cast<std::size_t>(kCellWidth));

// The largest |E| of a cell text: every normal double has -308 <= E <= 308.
inline constexpr int kCellExponentLimit = 309;

// kCellExponentTexts[E + kCellExponentLimit]: "E", the exponent sign and
// |E| as four digits, as the low six bytes of a word (the first character in
// the lowest byte; the top two bytes are 0).
inline constexpr std::array<std::uint64_t, 2 * kCellExponentLimit + 1> kCellExponentTexts = [] {
  std::array<std::uint64_t, 2 * kCellExponentLimit + 1> texts{};
  for (int e = -kCellExponentLimit; e <= kCellExponentLimit; ++e) {
    const int magnitude = e < 0 ? -e : e;
    const char characters[6] = {'E',
                                e < 0 ? '-' : '+',
                                static_cast<char>('0' + magnitude / 1000),
                                static_cast<char>('0' + magnitude / 100 % 10),
                                static_cast<char>('0' + magnitude / 10 % 10),
                                static_cast<char>('0' + magnitude % 10)};
    std::uint64_t word = 0;
    for (int i = 5; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(characters[i]);
    texts[static_cast<std::size_t>(e + kCellExponentLimit)] = word;
  }
  return texts;
}();

// The cell's 23 characters at text[0..22] from its first 16 digits as two
// groups of eight (the 16th digit is not shown), each written as one word at
// text[2..17]; the first digit is then copied to text[1], the "." takes its
// place, and the exponent part from kCellExponentTexts covers the 16th
// digit: no division for the first digit alone. text[23] and text[24] are
// overwritten. Domain: text has room for 25 characters, high and low below
// 10^8, |exponent| <= kCellExponentLimit.
inline void writeCellTextOfGroups(char* text, bool negative, int exponent, std::uint32_t high,
                                  std::uint32_t low) noexcept {
  CONVERTER_PRECONDITION(high < 100000000 && low < 100000000 && exponent >= -kCellExponentLimit &&
                         exponent <= kCellExponentLimit);
  writeSixteenDigits(high, low, text + 2);
  text[0] = negative ? '-' : ' ';
  text[1] = text[2];  // the first digit
  text[2] = '.';
  storeWordLowFirst(kCellExponentTexts[static_cast<std::size_t>(exponent + kCellExponentLimit)],
                    text + 17);
}

// The cell's 23 characters at text[0..22] from the 18-digit integer already
// rounded half up to 15 digits (rounded < 10^18; its last three digits are
// not shown), by writeCellTextOfGroups. text[23] and text[24] are
// overwritten. Domain: text has room for 25 characters, rounded < 10^18,
// |exponent| <= kCellExponentLimit (the exponent after a carry off the front
// included).
inline void writeRoundedCellText(char* text, bool negative, int exponent,
                                 std::uint64_t rounded) noexcept {
  CONVERTER_PRECONDITION(rounded < kTenToEighteen);
  constexpr std::uint64_t kTenToTen = 10000000000;
  const std::uint64_t high = rounded / kTenToTen;  // the first eight digits
  // The next eight digits, (rounded - high * 10^10) / 100, as rest / 25
  // with rest = (rounded - high * 10^10) / 4 < 2^32, all in 32 bits: 10^10 / 4
  // is an integer, and a 32-bit division by a constant needs no 128-bit
  // product.
  constexpr std::uint32_t kQuarterTenToTen = kTenToTen / 4;
  const std::uint32_t rest = static_cast<std::uint32_t>(rounded >> 2) -
                             static_cast<std::uint32_t>(high) * kQuarterTenToTen;
  writeCellTextOfGroups(text, negative, exponent, static_cast<std::uint32_t>(high), rest / 25);
}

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
// Domain: 10^18 <= v < 2^64.
inline std::uint64_t roundedTenth(std::uint64_t v) noexcept {
  CONVERTER_PRECONDITION(v >= kTenToEighteen);
  const std::uint64_t ten = static_cast<std::uint64_t>(kSmallPowersOfTen[1]);
  // v / 10 = quotient + remainder / 10 lies in [2^(b-1), 2^b) with b the bit
  // width of quotient (57..61 as 10^17 <= quotient < 2^61), so its 64-bit
  // significand keeps fractionBits = 64 - b (3..7) bits after the point.
  const std::uint64_t quotient = v / ten;
  const std::uint64_t remainder = v % ten;
  const int fractionBits = 64 - static_cast<int>(std::bit_width(quotient));
  const std::uint64_t scaledRemainder = remainder << fractionBits;  // < 10 * 2^7
  // The significand: v / 10 * 2^fractionBits, rounded to nearest, ties to
  // even. It cannot carry out of 64 bits: that would need quotient = 2^b - 1
  // with b >= 61.
  std::uint64_t significand = (quotient << fractionBits) | (scaledRemainder / ten);
  const std::uint64_t rest = scaledRemainder % ten;
  // Above the half (5); no branch, as whether it rounds up is random in the
  // data. rest is never the half itself: scaledRemainder = remainder *
  // 2^fractionBits is even, and so is its remainder by ten, so ties to even
  // has nothing to decide.
  significand += rest > 5 ? 1 : 0;
  return detail::nearestIntegerOfSignificand(significand, fractionBits);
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

// The arithmetic stage of a normal double, given by its bits (the sign bit
// is ignored), up to the correction of the estimate: E's estimate and v =
// scaleByPowerOfTen(magnitude, 17 - E) rounded to an integer (nearest, ties
// to even), 10^16 < v < 10^19, in integer code on the unpacked significand,
// raising no flag. For a normal double E lies in -308..308, so 17 - E lies
// in -291..325: a tabulated power, and a widened field (15361 to 17406)
// that keeps every product and quotient by it normal, so the scaling is one
// multiplication or division of significands and one rounding. Domain: the
// exponent field of bits from 1 to 7FEh.
inline ScaledDecimal scaleNormalDoubleUncorrected(std::uint64_t bits) noexcept {
  constexpr int kDoubleBias = 1023;
  const int doubleField = static_cast<int>((bits >> 52) & 0x7FF);
  CONVERTER_PRECONDITION(doubleField >= 1 && doubleField <= 0x7FE);
  // The widened value: the 52 fraction bits below the integer bit.
  const int field = doubleField + (ExtendedReal::kExponentBias - kDoubleBias);
  const std::uint64_t significand = (bits << 11) | ExtendedReal::kIntegerBit;
  static_assert(kTabulatedPowerLimit >= 325 && kScaleSafeFieldMargin <= 1 + 15360 - 1023 &&
                    kScaleSafeFieldLimit >= 0x7FE + 15360 - 1023,
                "every normal double scales by a tabulated power, inside the safe fields");
  const std::int32_t binaryExponent = doubleField - kDoubleBias;
  const std::int16_t exponent = decimalExponentEstimate(binaryExponent);
  const RoundedSignificand scaled =
      scaleSignificandByTabulatedPower(field, significand, 17 - exponent);
  // The scaled value lies from 10^16 (the estimate of E is at most D + 1)
  // up to below 10^19 (it is at least D - 1; kLog10Of2Times65536), so it
  // keeps 0 to 10 bits after the point.
  return {exponent, nearestIntegerOfSignificand(scaled.significand,
                                                ExtendedReal::kExponentBias + 63 - scaled.field)};
}

}  // namespace detail

namespace detail {

// The cell text of a normal double given by its bits, at text[0..22]:
// scaleNormalDoubleUncorrected, the correction by ten and the rounding to
// 15 digits, with one test where they have two. v + 5 * 10^2 < 10^18 means
// both that v needs no correction by ten and that the rounding to 15 digits
// carries no digit off the front; only otherwise (v >= 10^18 - 500) are the
// correction and the carry looked at. text[23] and text[24] are
// overwritten. Domain: text has room for 25 characters, the exponent field
// of bits from 1 to 7FEh.
inline void writeNormalDoubleCellText(char* text, std::uint64_t bits) noexcept {
  const ScaledDecimal scaled = scaleNormalDoubleUncorrected(bits);
  int exponent = scaled.exponent;
  std::uint64_t rounded = scaled.digits + kHalfUnit[kCellDigitCount];  // < 10^19 + 500
  if (rounded >= kTenToEighteen) [[unlikely]] {
    const ScaledDecimal corrected = correctedByTen(scaled);
    const RoundedDigits roundedUp = roundHalfUp(corrected.digits, kCellDigitCount);
    exponent = corrected.exponent + (roundedUp.carriedOut ? 1 : 0);
    rounded = roundedUp.digits;
  }
  writeRoundedCellText(text, (bits >> 63) != 0, exponent, rounded);
}

}  // namespace detail

// s for a field of width characters: width - 8, raised to 2, lowered to 18.
constexpr int significantDigitsForWidth(std::int16_t width) noexcept {
  const int s = width - 8;
  return s < 2 ? 2 : (s > 18 ? 18 : s);
}

// text right-aligned in a field of max(length, min(width, 255)) characters:
// blanks in front, never cut (a negative width acts as 0), stored into
// result, replacing what it held. Domain: text.length() <= 255, and text
// does not lie inside result.
void fitIntoField(std::string_view text, std::int16_t width, textio::LineText& result) noexcept;

// Text stage: the text of a finite value from its sign, E and 18-digit
// integer digits (< 10^18; 0 with E = 0 for a zero), with significant
// digits 1 <= s <= 18, fitted into width and stored into result, replacing
// what it held. The 18 digits are rounded half up to s (a carry off the
// front gives "1" and E + 1); then sign, first digit, "." and s - 1 digits
// (when s > 1), "E", "-" when E < 0 else "+", and |E| as four digits with
// leading zeros (domain |E| <= 9999 after the carry).
inline void composeScientific(bool negative, std::int16_t exponent, std::uint64_t digits, int s,
                              std::int16_t width, textio::LineText& result) noexcept {
  CONVERTER_PRECONDITION(s >= 1 && s <= static_cast<int>(kDigitCount) && digits < kTenToEighteen);
  const std::size_t count = static_cast<std::size_t>(s);
  const std::size_t length = detail::textLength(count);
  if (width <= static_cast<std::int16_t>(length)) {
    // No blanks in front: the text is written in place.
    detail::composeText(result.resizeForOverwrite(length), negative, exponent, digits, count);
    return;
  }
  char text[detail::kMaxTextLength];
  detail::composeText(text, negative, exponent, digits, count);
  fitIntoField({text, length}, width, result);
}

}  // namespace numtext
