#include "numtext/format_scientific.h"

#include <bit>
#include <cstddef>

#include "numtext/conversion_mode.h"
#include "numtext/digit_string.h"
#include "numtext/scale_by_power_of_ten.h"

namespace numtext {

namespace {

// 19728 / 65536 = 0.301025..., just below log10(2) = 0.301029...
// (19728 = floor(65536 * log10(2)) = floor(19728.3...)), so e * 19728 >> 16
// never exceeds floor(e * log10(2)).
constexpr std::int32_t kLog10Of2Times65536 = 19728;
constexpr int kLog10Of2Shift = 16;

// The longest text of a finite value: sign, 18 digits, ".", "E", exponent
// sign and four digits.
constexpr std::size_t kMaxTextLength = 1 + 18 + 1 + 1 + 1 + 4;

// The top 16 bits of an infinity's significand: the integer bit alone.
constexpr std::uint64_t kInfinityTop16 = 0x8000;
constexpr int kTop16Shift = 48;

// kDigitBound as an integer, for comparing the rounded scaled value.
constexpr std::uint64_t kDigitBoundInteger = kTenToEighteen;
static_assert(kDigitBound.exponentField() == ExtendedReal::kExponentBias + 59 &&
                  (kDigitBound.significand() >> (63 - 59)) == kDigitBoundInteger,
              "kDigitBound is 10^18 = significand * 2^(59 - 63)");

// The bodies of nearestInteger, scaleToEighteenDigits and composeScientific
// (the in-place form), defined inline so that formatScientific runs them
// without calls; the public functions run the same code.

inline std::uint64_t nearestIntegerInline(ExtendedReal x) noexcept {
  // x = significand * 2^-fractionBits.
  const int fractionBits = 63 - (static_cast<int>(x.exponentField()) - ExtendedReal::kExponentBias);
  const std::uint64_t significand = x.significand();
  if (fractionBits <= 0) return significand;  // 2^63 <= x < 2^64: an integer already
  if (fractionBits > 64) return 0;            // x < 1/2
  if (fractionBits == 64) return significand > ExtendedReal::kIntegerBit ? 1 : 0;  // 1/2 <= x < 1
  const std::uint64_t integer = significand >> fractionBits;
  const std::uint64_t fraction = significand & ((std::uint64_t{1} << fractionBits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
  // Above the half, or at the half with integer odd; no branch.
  return integer + (fraction > half - (integer & 1) ? 1 : 0);
}

}  // namespace

std::uint64_t nearestInteger(ExtendedReal x) noexcept {
  return nearestIntegerInline(x);
}

std::uint64_t roundedTenth(std::uint64_t v) noexcept {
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
  // Above the half (5), or at it with the significand odd; no branch.
  significand += rest > 5 - (significand & 1) ? 1 : 0;
  const std::uint64_t integer = significand >> fractionBits;
  const std::uint64_t fraction = significand & ((std::uint64_t{1} << fractionBits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
  return integer + (fraction > half - (integer & 1) ? 1 : 0);
}

namespace {

inline ScaledDecimal scaleToEighteenDigitsInline(ExtendedReal magnitude) noexcept {
  const std::int32_t binaryExponent =
      static_cast<std::int32_t>(magnitude.exponentField()) - ExtendedReal::kExponentBias;
  // |binaryExponent| <= 16383, so the product fits 32 bits; >> on a negative
  // value is arithmetic (floor) in C++20.
  std::int16_t exponent =
      static_cast<std::int16_t>((binaryExponent * kLog10Of2Times65536) >> kLog10Of2Shift);
  // |exponent| <= 4932, so 17 - exponent fits 16 bits. The estimate is at
  // most one too small, so the scaled value stays below 10^19 < 2^64.
  std::uint64_t v =
      nearestIntegerInline(scaleByPowerOfTen(magnitude, static_cast<std::int16_t>(17 - exponent)));
  if (v >= kDigitBoundInteger) {
    v = roundedTenth(v);
    ++exponent;
  }
  return {exponent, v};
}

}  // namespace

ScaledDecimal scaleToEighteenDigits(ExtendedReal magnitude) noexcept {
  return scaleToEighteenDigitsInline(magnitude);
}

void fitIntoField(std::string_view text, std::int16_t width, textio::LineText& result) noexcept {
  const std::size_t field = width < 0 ? 0
                            : static_cast<std::size_t>(width) > textio::LineText::kMaxLength
                                ? textio::LineText::kMaxLength
                                : static_cast<std::size_t>(width);
  result.clear();
  for (std::size_t blanks = field > text.length() ? field - text.length() : 0; blanks > 0;
       --blanks) {
    result.append(' ');
  }
  result.append(text);
}

textio::LineText fitIntoField(std::string_view text, std::int16_t width) noexcept {
  textio::LineText result;
  fitIntoField(text, width, result);
  return result;
}

namespace {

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

inline void composeScientificInline(bool negative, std::int16_t exponent, std::uint64_t digits,
                                    int s, std::int16_t width, textio::LineText& result) noexcept {
  const std::size_t count = static_cast<std::size_t>(s);
  const std::size_t length = textLength(count);
  if (width <= static_cast<std::int16_t>(length)) {
    // No blanks in front: the text is written in place.
    composeText(result.resizeForOverwrite(length), negative, exponent, digits, count);
    return;
  }
  char text[kMaxTextLength];
  composeText(text, negative, exponent, digits, count);
  fitIntoField({text, length}, width, result);
}

}  // namespace

void composeScientific(bool negative, std::int16_t exponent, std::uint64_t digits, int s,
                       std::int16_t width, textio::LineText& result) noexcept {
  composeScientificInline(negative, exponent, digits, s, width, result);
}

textio::LineText composeScientific(bool negative, std::int16_t exponent, std::uint64_t digits,
                                   int s, std::int16_t width) noexcept {
  textio::LineText result;
  composeScientific(negative, exponent, digits, s, width, result);
  return result;
}

void formatScientific(double value, std::int16_t width, textio::LineText& text) noexcept {
  const ConversionMode mode;
  const int s = significantDigitsForWidth(width);
  const ExtendedReal widened = ExtendedReal::fromDouble(value);
  if (widened.exponentField() == ExtendedReal::kMaxExponentField) {
    if ((widened.significand() >> kTop16Shift) == kInfinityTop16) {
      fitIntoField(widened.isNegative() ? "-INF" : "INF", width, text);
    } else {
      fitIntoField("NAN", width, text);
    }
    return;
  }
  if (widened.exponentField() == 0) {
    // Zero: E = 0 and an empty digit string, which reads as zeros.
    composeScientificInline(widened.isNegative(), 0, 0, s, width, text);
    return;
  }
  const ScaledDecimal scaled = scaleToEighteenDigitsInline(widened.absolute());
  composeScientificInline(widened.isNegative(), scaled.exponent, scaled.digits, s, width, text);
}

textio::LineText formatScientific(double value, std::int16_t width) noexcept {
  textio::LineText text;
  formatScientific(value, width, text);
  return text;
}

}  // namespace numtext
