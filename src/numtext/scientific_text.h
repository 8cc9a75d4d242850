#pragma once

// The text stage of scientific formatting: the sign, E and the 18-digit
// integer v of the arithmetic stage (scale_to_eighteen_digits.h) become the
// characters of the text, with v rounded half up to the significant digits
// on the way, and the text is fitted into its field. Integer and character
// code alone: no arithmetic flag is touched.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "digit_string.h"
#include "numtext/byte_lanes.h"
#include "numtext/format_scientific.h"
#include "precondition/precondition.h"
#include "scale_to_eighteen_digits.h"
#include "textio/line_text.h"

namespace numtext {

// s for a field of width characters: width - 8, raised to 2, lowered to 18.
constexpr int significantDigitsForWidth(std::int16_t width) noexcept {
  const int s = width - 8;
  return s < 2 ? 2 : (s > 18 ? 18 : s);
}

namespace detail {

static_assert(kDigitBoundInteger == kTenToEighteen,
              "the arithmetic stage's bound is the digit string's range");

// The longest text of a finite value: sign, 18 digits, ".", "E", exponent
// sign and four digits.
inline constexpr std::size_t kMaxTextLength = 1 + 18 + 1 + 1 + 1 + 4;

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

// The significant digits of a cell; its text fills kCellWidth exactly.
inline constexpr std::size_t kCellDigitCount =
    static_cast<std::size_t>(significantDigitsForWidth(kCellWidth));
static_assert(textLength(kCellDigitCount) == static_cast<std::size_t>(kCellWidth));

// The largest |E| of a cell text: every normal double has -308 <= E <= 308.
inline constexpr int kCellExponentLimit = 309;

// kCellExponentTexts[E + kCellExponentLimit]: "E", the exponent sign and
// |E| as four digits in bytes 1 to 6 of a word (the first character in byte
// 1, counting from the lowest), byte 0 "0" and byte 7 0: the last eight
// bytes of a cell text, whose byte 0 is its 15th digit, a zero in a cell of
// at most eight significant digits (writeCellTextOfGroups shifts it out).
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
    texts[static_cast<std::size_t>(e + kCellExponentLimit)] = (word << 8) | '0';
  }
  return texts;
}();

// kFourDigitTexts[q] for q < 10^4: the four digits of q, with leading
// zeros, as the bytes of a 32-bit word, the first digit in the lowest byte.
// A cell of at most eight significant digits takes them from two look-ups,
// in place of a conversion of both groups.
inline constexpr std::array<std::uint32_t, 10000> kFourDigitTexts = [] {
  std::array<std::uint32_t, 10000> texts{};
  for (std::uint32_t q = 0; q < 10000; ++q) {
    texts[q] = (q / 1000 + '0') | ((q / 100 % 10 + '0') << 8) | ((q / 10 % 10 + '0') << 16) |
               ((q % 10 + '0') << 24);
  }
  return texts;
}();

// The sign character of a text: "-" when negative, else " ", by arithmetic
// on the flag, which needs no comparison.
constexpr char signCharacter(bool negative) noexcept {
  return static_cast<char>(' ' + ('-' - ' ') * static_cast<int>(negative));
}

// The cell's 23 characters at text[0..22] from its first 16 digits as two
// groups of eight (the 16th digit is not shown), each written as one word at
// text[2..17]; the first digit is then copied to text[1], point (the "."
// or the character that the table shows in its place) takes its place, and
// the exponent part from kCellExponentTexts covers the 16th
// digit: no division for the first digit alone. text[23] and text[24] are
// overwritten. Domain: text has room for 25 characters, high and low below
// 10^8, |exponent| <= kCellExponentLimit.
inline void writeCellTextOfGroups(char* text, bool negative, char point, int exponent,
                                  std::uint32_t high, std::uint32_t low) noexcept {
  CONVERTER_PRECONDITION(high < 100000000 && low < 100000000 && exponent >= -kCellExponentLimit &&
                         exponent <= kCellExponentLimit);
  writeSixteenDigits(high, low, text + 2);
  text[0] = signCharacter(negative);
  text[1] = text[2];  // the first digit
  text[2] = point;
  storeWordLowFirst(
      kCellExponentTexts[static_cast<std::size_t>(exponent + kCellExponentLimit)] >> 8, text + 17);
}

// The cell's 23 characters at text[0..22] of a number of at most eight
// significant digits, given as the eight characters of digitLanes (the
// first digit in the lowest lane, "0" after the last significant one): the
// lanes stored as one word at text[2..9], zeros from the ninth digit on, the
// exponent part from kCellExponentTexts behind them; then the first digit
// is copied to text[1] from the word in hand, and the sign and point are
// stored at text[0] and text[2]: later stores replace bytes of earlier ones,
// and nothing is loaded back from the text. text[23] is overwritten.
// Domain: text has room for 24 characters, every lane of digitLanes a digit,
// |exponent| <= kCellExponentLimit.
inline void writeCellTextOfDigitLanes(char* text, bool negative, char point, int exponent,
                                      std::uint64_t digitLanes) noexcept {
  CONVERTER_PRECONDITION(leadingDigitLanes(digitLanes) == 8 && exponent >= -kCellExponentLimit &&
                         exponent <= kCellExponentLimit);
  constexpr std::uint64_t kZeros = 0x3030303030303030u;  // "0" in every byte
  storeWordLowFirst(digitLanes, text + 2);               // digits 1 to 8 at text[2..9]
  storeWordLowFirst(kZeros, text + 10);                  // digits 9 to 15 (and text[17])
  // text[16..23]: the 15th digit, a zero, and the exponent part.
  storeWordLowFirst(kCellExponentTexts[static_cast<std::size_t>(exponent + kCellExponentLimit)],
                    text + 16);
  text[0] = negative ? '-' : ' ';
  text[1] = static_cast<char>(digitLanes & 0xFF);  // the first digit
  text[2] = point;
}

// writeCellTextOfGroups with high = upper * 10^4 + lower and low = 0, for a
// number of at most eight significant digits: the halves looked up in
// kFourDigitTexts and written by writeCellTextOfDigitLanes. text[23] is
// overwritten. Domain: text has room for 24 characters, upper and lower
// below 10^4, |exponent| <= kCellExponentLimit.
inline void writeCellTextOfHalves(char* text, bool negative, char point, int exponent,
                                  std::uint32_t upper, std::uint32_t lower) noexcept {
  CONVERTER_PRECONDITION(upper < 10000 && lower < 10000);
  writeCellTextOfDigitLanes(
      text, negative, point, exponent,
      kFourDigitTexts[upper] | (std::uint64_t{kFourDigitTexts[lower]} << 32));  // digits 1 to 8
}

// The cell's 23 characters at text[0..22], with point in the place of the
// ".", from the 18-digit integer already rounded half up to 15 digits
// (rounded < 10^18; its last three digits are not shown), by
// writeCellTextOfGroups. text[23] and text[24] are
// overwritten. Domain: text has room for 25 characters, rounded < 10^18,
// |exponent| <= kCellExponentLimit (the exponent after a carry off the front
// included).
inline void writeRoundedCellText(char* text, bool negative, char point, int exponent,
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
  writeCellTextOfGroups(text, negative, point, exponent, static_cast<std::uint32_t>(high),
                        rest / 25);
}

// The cell's 18-digit integer rounded half up to kCellDigitCount digits, as
// writeCellText rounds v = the scaled value y rounded to an integer (ties
// to even), from y's bits with one shift, where that rounding neither
// carries off the front nor follows a correction by ten: roundHalfUp(v,
// kCellDigitCount).digits up to digits that no cell shows. Returns false,
// leaving rounded unspecified, where either may occur (then v itself is to
// be taken: v + 500 may reach 10^18), or y has no bit after the point.
//
// Taken is w = floor(y + 1/2) + 500 = floor((floor(2y) + 1001) / 2): y
// rounded half up, not to even, and the half unit added. That is v + 500,
// but at a tie (y = n + 1/2) with n even, where v = n and w = v + 501. A
// cell shows its 18 digits only through floor(w / 1000), the first 15, and
// (v + 501) / 1000 and (v + 500) / 1000 round down to different integers
// only for v = 499 modulo 1000, odd. With w < 10^18, v + 500 < 10^18 too:
// v needs no correction and the rounding no carry. Domain: scaled from
// detail::scaleWidenedDouble.
inline bool roundedCellDigits(const RoundedSignificand& scaled, std::uint64_t& rounded) noexcept {
  const int fractionBits = fractionBitsOf(scaled);
  if (fractionBits == 0) return false;
  constexpr std::uint64_t kHalfUnitTwiceAndOne = 2 * kHalfUnit[kCellDigitCount] + 1;
  rounded = ((scaled.significand >> (fractionBits - 1)) + kHalfUnitTwiceAndOne) >> 1;
  return rounded < kTenToEighteen;
}

// roundedCellDigits of the product of the significands a and b (bit 63 set
// in both) of values with the exponent fields fieldA and fieldB, rounded
// once to 64 bits first as multiplySignificands and roundSignificand round
// it, without normalising the product. The product p = high * 2^64 + low
// lies in [2^126, 2^128); its value is p * 2^(fieldA + fieldB - 2 * 16383 -
// 126), so its integer is high >> g, with g = 62 + 2 * 16383 - fieldA -
// fieldB whatever p's top bit t. The rounding to 64 bits keeps the bits of
// p from bit r = 63 + t up: it adds 2^(r - 1) - 1 and p's bit r (to
// nearest, ties to even), which carries into high or not, and drops the
// bits below r. Then w = floor(y + 1/2) for the rounded y adds 2^(63 + g)
// and keeps the bits from 64 + g up. Both 2^(63 + g) and 2^(64 + g) are
// multiples of 2^r (g >= 1 >= t), so the bits below r, dropped or not, change
// nothing there: w = (high + carry + 2^(g - 1)) >> g, which does not wrap,
// as high <= 2^64 - 2 ((2^64 - 1)^2 < 2^128 - 2^64). Returns false for g <
// 1 (y >= 2^62 >= 10^18), and as roundedCellDigits.
inline bool roundedCellDigitsOfProduct(int fieldA, std::uint64_t a, int fieldB, std::uint64_t b,
                                       std::uint64_t& rounded) noexcept {
  CONVERTER_PRECONDITION((a & b & ExtendedReal::kIntegerBit) != 0);
  const UInt128 product = multiply64(a, b);
  // The carry of the rounding into high, without a branch on t (random in
  // the data): for t = 1 the low word is dropped and rounds up above 2^63,
  // or at 2^63 with high odd, so it carries for low >= 2^63 + 1 - (high &
  // 1); for t = 0 the increment is 2^62 - 1 + bit 63 of low, which carries
  // out of the low word only with that bit set, for low >= 2^64 - 2^62.
  const std::uint64_t topMask = std::uint64_t{0} - (product.high >> 63);  // all ones for t = 1
  constexpr std::uint64_t kCarryBelowTop = 0xC000000000000000;            // 2^64 - 2^62
  constexpr std::uint64_t kTopLess = 0x3FFFFFFFFFFFFFFF;  // 2^64 - 2^62 less 2^63 + 1
  const std::uint64_t threshold = kCarryBelowTop - ((kTopLess + (product.high & 1)) & topMask);
  const std::uint64_t carry = product.low >= threshold ? 1 : 0;
  const int shift = 61 + 2 * ExtendedReal::kExponentBias - fieldA - fieldB;  // g - 1
  if (shift < 0) return false;
  constexpr std::uint64_t kHalfUnitTwiceAndOne = 2 * kHalfUnit[kCellDigitCount] + 1;
  rounded = (((product.high + carry) >> shift) + kHalfUnitTwiceAndOne) >> 1;
  return rounded < kTenToEighteen;
}

// The cell's exponent and its digits rounded half up as roundedCellDigits
// gives them, for the normal double given unpacked as for
// detail::doubleScale: a multiplication by roundedCellDigitsOfProduct, a
// division by scaleSignificandByTabulatedPower and roundedCellDigits.
// Returns false, leaving digits unspecified, as they do.
inline bool roundedCellOfWidenedDouble(int doubleField, std::uint64_t significand,
                                       ScaledDecimal& cell) noexcept {
  const DoubleScale scale = doubleScale(doubleField);
  cell.exponent = scale.exponent;
  if (scale.power >= 0) {
    const TabulatedPowerOfTen& power = kTabulatedPowersOfTen[static_cast<std::size_t>(scale.power)];
    return roundedCellDigitsOfProduct(scale.field, significand, power.signExponent,
                                      power.significand, cell.digits);
  }
  return roundedCellDigits(scaleSignificandByTabulatedPower(scale.field, significand, scale.power),
                           cell.digits);
}

// The scaled value's 18 digits rounded half up to kCellDigitCount, as a
// cell shows them: a carry off the front gives "1" and E + 1. Domain:
// scaled.digits < 10^18.
constexpr ScaledDecimal roundedCell(ScaledDecimal scaled) noexcept {
  const RoundedDigits rounded = roundHalfUp(scaled.digits, kCellDigitCount);
  return {static_cast<std::int16_t>(scaled.exponent + (rounded.carriedOut ? 1 : 0)),
          rounded.digits};
}

// The cell's 23 characters at text[0..22], with point in the place of the
// ".", from the scaled value: roundedCell written by writeRoundedCellText.
// text[23] and text[24] are overwritten. Domain: text has room for 25
// characters, scaled.digits < 10^18, |scaled.exponent| <=
// kCellExponentLimit - 1 (one more after a carry).
inline void writeCellText(char* text, bool negative, char point, ScaledDecimal scaled) noexcept {
  CONVERTER_PRECONDITION(scaled.digits < kTenToEighteen && scaled.exponent > -kCellExponentLimit &&
                         scaled.exponent < kCellExponentLimit);
  const ScaledDecimal rounded = roundedCell(scaled);
  writeRoundedCellText(text, negative, point, rounded.exponent, rounded.digits);
}

}  // namespace detail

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
