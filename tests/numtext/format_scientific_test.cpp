#include "numtext/format_scientific.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_flags_scope.h"
#include "extended_real_test_support.h"
#include "numtext/extended_real.h"
#include "numtext_test_support.h"
#include "scale_by_power_of_ten.h"
#include "scale_to_eighteen_digits.h"
#include "scientific_text.h"

namespace numtext {
namespace {

double doubleFromBits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

// The text of the value with bits in a field of width, formatted into a
// fresh text.
textio::LineText formatted(double value, std::int16_t width = 23) {
  textio::LineText text;
  formatScientific(value, width, text);
  return text;
}

std::string cellText(std::uint64_t bits, std::int16_t width = 23) {
  return std::string(formatted(doubleFromBits(bits), width).view());
}

// A test name from a case's text, as GoogleTest takes it (letters, digits
// and underscores): blanks are dropped, a sign is spelled Plus or Minus, and
// any other character becomes an underscore. " -5.0E-0001" gives
// "Minus5_0EMinus0001".
std::string nameOf(std::string_view text) {
  std::string name;
  for (const char c : text) {
    if (c == ' ') continue;
    if (c == '+') {
      name += "Plus";
    } else if (c == '-') {
      name += "Minus";
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      name += c;
    } else {
      name += '_';
    }
  }
  return name;
}

// "Bits" and the 16 hex digits of a double's bits.
std::string bitsName(std::uint64_t bits) {
  return "Bits" + hexText(bits).substr(2);
}

std::string widthName(std::int16_t width) {
  return nameOf("Width" + std::to_string(width));
}

// Doubles given by their bits; the decimal they were written from is in the
// comment of each case.
struct CellCase {
  std::uint64_t bits;
  std::string_view expected;
};

void PrintTo(const CellCase& c, std::ostream* os) {
  *os << hexText(c.bits);
}

class FormatScientificCell : public testing::TestWithParam<CellCase> {};

// By the general steps, and by the cell path from the double widened.
TEST_P(FormatScientificCell, GivesItsTwentyThreeCharacters) {
  EXPECT_EQ(cellText(GetParam().bits), GetParam().expected);
  textio::LineText cell;
  EXPECT_TRUE(formatRoundedCell(ExtendedReal::fromDouble(doubleFromBits(GetParam().bits)), cell));
  EXPECT_EQ(cell.view(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Width23, FormatScientificCell,
    testing::Values(CellCase{0x0000000000000000, " 0.00000000000000E+0000"},  // 0
                    CellCase{0x8000000000000000, "-0.00000000000000E+0000"},  // -0
                    CellCase{0x3FF0000000000000, " 1.00000000000000E+0000"},  // 1
                    CellCase{0xBFE0000000000000, "-5.00000000000000E-0001"},  // -0.5
                    CellCase{0x40FE240C9FBE76C9, " 1.23456789000000E+0005"},  // 123456.789
                    // 0.3: digits 299999999999999989, rounds up through the nines.
                    CellCase{0x3FD3333333333333, " 3.00000000000000E-0001"},
                    // 1e23: digits 999999999999999916, the carry runs off the front.
                    CellCase{0x44B52D02C7E14AF6, " 1.00000000000000E+0023"},
                    // 100000000000002.5: digits 100000000000002500, half rounds up.
                    CellCase{0x42D6BCC41E9000A0, " 1.00000000000003E+0014"},
                    // -1791681933.408005: the 18-digit integer ends in 500.
                    CellCase{0xC1DAB2B9635A1CC1, "-1.79168193340801E+0009"},
                    CellCase{0x43ABC16D674EC800,
                             " 1.00000000000000E+0018"},  // 1e18, divided by ten
                    CellCase{0x3EE4F8B588E368F1, " 1.00000000000000E-0005"},  // 1e-5
                    CellCase{0x0000000000000001, " 4.94065645841247E-0324"},  // smallest subnormal
                    CellCase{0x0010000000000000, " 2.22507385850720E-0308"},  // smallest normal
                    CellCase{0x7FEFFFFFFFFFFFFF, " 1.79769313486232E+0308"},  // largest double
                    // The estimate is one too large from 2^-877 up to 1e-264: a leading 0.
                    CellCase{0x09200AAA1DF116BF, " 0.99500000000000E-0264"},  // 9.95e-265
                    CellCase{0x0920000000000000, " 0.99241610332961E-0264"},  // 2^-877
                    // 9.999999999999998e-265 rounds up through the leading zero.
                    CellCase{0x09201F4D0FF1038F, " 1.00000000000000E-0264"}),
    [](const testing::TestParamInfo<CellCase>& testCase) {
      return nameOf(testCase.param.expected);
    });

struct ScaleCase {
  std::uint64_t bits;
  std::int16_t exponent;
  std::uint64_t digits;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << hexText(c.bits);
}

class ScaleToEighteenDigits : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToEighteenDigits, GivesExponentAndInteger) {
  const ConversionFlagsScope flagsScope;
  const ScaledDecimal scaled =
      scaleToEighteenDigits(ExtendedReal::fromDouble(doubleFromBits(GetParam().bits)));
  EXPECT_EQ(scaled.exponent, GetParam().exponent);
  EXPECT_EQ(scaled.digits, GetParam().digits);
}

INSTANTIATE_TEST_SUITE_P(
    Positive, ScaleToEighteenDigits,
    testing::Values(ScaleCase{0x3FF0000000000000, 0, 100000000000000000},     // 1
                    ScaleCase{0x3FE0000000000000, -1, 500000000000000000},    // 0.5
                    ScaleCase{0x40FE240C9FBE76C9, 5, 123456789000000004},     // 123456.789
                    ScaleCase{0x3FD3333333333333, -1, 299999999999999989},    // 0.3
                    ScaleCase{0x44B52D02C7E14AF6, 22, 999999999999999916},    // 1e23
                    ScaleCase{0x42D6BCC41E9000A0, 14, 100000000000002500},    // 100000000000002.5
                    ScaleCase{0x41DAB2B9635A1CC1, 9, 179168193340800500},     // 1791681933.408005
                    ScaleCase{0x43ABC16D674EC800, 18, 100000000000000000},    // 1e18
                    ScaleCase{0x0920000000000000, -264, 99241610332960957},   // 2^-877
                    ScaleCase{0x0000000000000001, -324, 494065645841246544},  // smallest subnormal
                    ScaleCase{0x7FEFFFFFFFFFFFFF, 308, 179769313486231571}),  // largest double
    [](const testing::TestParamInfo<ScaleCase>& testCase) {
      return bitsName(testCase.param.bits);
    });

// floor(n * log10(2)) for n = 0..kMax, exactly: the number of decimal digits
// of 2^n, less one, with 2^n kept as a decimal integer in base 10^9 limbs.
std::vector<std::int32_t> floorsOfLog10OfPowersOfTwo(std::int32_t kMax) {
  std::vector<std::uint32_t> limbs{1};  // least significant first
  std::vector<std::int32_t> floors;
  for (std::int32_t n = 0; n <= kMax; ++n) {
    std::uint32_t top = limbs.back();
    std::int32_t digits = 9 * static_cast<std::int32_t>(limbs.size() - 1);
    while (top != 0) {
      ++digits;
      top /= 10;
    }
    floors.push_back(digits - 1);
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint32_t doubled = limb * 2 + carry;
      limb = doubled % 1000000000u;
      carry = doubled / 1000000000u;
    }
    if (carry != 0) limbs.push_back(carry);
  }
  return floors;
}

// The estimate E of every binary exponent e against the exact F = floor(e *
// log10(2)): F - 1 <= E <= F for e >= 0 and F <= E <= F + 1 for e < 0, and
// the decimal exponent D of every x in [2^e, 2^(e+1)), between F and
// floor((e + 1) * log10(2)), lies within one of E. floor(-n * log10(2)) is
// -floor(n * log10(2)) - 1 for n > 0, as n * log10(2) is irrational.
TEST(DecimalExponentEstimate, StaysWithinOneOfTheExactFloorForEveryExponent) {
  const std::vector<std::int32_t> positive = floorsOfLog10OfPowersOfTwo(16384);
  const auto exactFloor = [&](std::int32_t e) {
    const auto n = static_cast<std::size_t>(e < 0 ? -e : e);
    return e >= 0 ? positive[n] : -positive[n] - 1;
  };
  int belowForPositive = 0;
  int aboveForNegative = 0;
  for (std::int32_t e = -16383; e <= 16383; ++e) {
    const std::int32_t estimate = detail::decimalExponentEstimate(e);
    const std::int32_t floor = exactFloor(e);
    if (e >= 0) {
      ASSERT_TRUE(estimate == floor || estimate == floor - 1) << e;
      belowForPositive += estimate == floor - 1 ? 1 : 0;
    } else {
      ASSERT_TRUE(estimate == floor || estimate == floor + 1) << e;
      aboveForNegative += estimate == floor + 1 ? 1 : 0;
    }
    ASSERT_LE(estimate - floor, 1) << e;
    ASSERT_LE(exactFloor(e + 1) - estimate, 1) << e;
  }
  EXPECT_EQ(belowForPositive, 617);
  EXPECT_EQ(aboveForNegative, 620);
  EXPECT_EQ(detail::decimalExponentEstimate(-877), exactFloor(-877) + 1);
  EXPECT_EQ(detail::decimalExponentEstimate(-681), exactFloor(-681) + 1);
}

// 123456.789 passes through E = 4, v = 1234567890000000043.125 (to be rounded
// to an integer, which reaches 10^18) and v / 10 = 123456789000000004.296875.
TEST(ScaleToEighteenDigits, CorrectsTheEstimateOfExampleValue) {
  const ConversionFlagsScope flagsScope;
  const ExtendedReal value = ExtendedReal::fromDouble(doubleFromBits(0x40FE240C9FBE76C9));
  const ExtendedReal scaled = scaleByPowerOfTen(value, 17 - 4);
  EXPECT_TRUE(scaled.sameBits(ExtendedReal::fromBits(0x403B, 0x891087A3B46DA159)));
  const ExtendedReal integer = roundedToInteger(scaled);
  EXPECT_EQ(toUnsigned(integer), 1234567890000000043u);
  EXPECT_TRUE(integer >= kDigitBound);
  const ExtendedReal divided = integer / ExtendedReal::fromInteger(10);
  EXPECT_TRUE(divided.sameBits(ExtendedReal::fromBits(0x4037, 0xDB4DA5D2BA490226)));
  const ScaledDecimal stage = scaleToEighteenDigits(value);
  EXPECT_EQ(stage.exponent, 5);
  EXPECT_EQ(stage.digits, 123456789000000004u);
}

// The integer shortcuts of the arithmetic stage against ExtendedReal
// arithmetic: v / 10 rounded to the significand and then to an integer, and
// rounding to an integer across the binades the scaled value can reach.
TEST(EighteenDigitInteger, NearestIntegerAndRoundedTenthMatchExtendedArithmetic) {
  const ConversionFlagsScope flagsScope;
  const ExtendedReal ten = ExtendedReal::fromInteger(10);
  constexpr std::uint64_t kTenToEighteen = 1000000000000000000;
  std::mt19937_64 random(0x5EED0003);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t v = kTenToEighteen + random() % (0 - kTenToEighteen);
    const ExtendedReal tenth = ExtendedReal::fromUnsigned(v) / ten;
    ASSERT_EQ(roundedTenth(v), toUnsigned(roundedToInteger(tenth))) << hexText(v);
    const std::uint16_t exponentField = static_cast<std::uint16_t>(0x3FFD + i % 66);  // 2^-2..2^63
    const ExtendedReal x =
        ExtendedReal::fromBits(exponentField, random() | ExtendedReal::kIntegerBit);
    ASSERT_EQ(nearestInteger(x), toUnsigned(roundedToInteger(x)))
        << hexText(exponentField) << " " << hexText(x.significand());
  }
  const ExtendedReal half = ExtendedReal::fromBits(0x3FFE, ExtendedReal::kIntegerBit);
  const ExtendedReal twoAndAHalf = ExtendedReal::fromBits(0x4000, 0xA000000000000000);
  EXPECT_EQ(nearestInteger(half), 0u);         // ties to even
  EXPECT_EQ(nearestInteger(twoAndAHalf), 2u);  // ties to even
  EXPECT_EQ(nearestInteger(ExtendedReal{}), 0u);
}

// roundedTenth against ExtendedReal division by ten at every remainder
// 0..9 and at both ends of every bit width of the quotient (57 to 61 bits,
// 3 to 7 bits after the point), where its rounding to the significand keeps
// the most and the fewest bits: none of these is a tie for the division, and
// the shortcut's comparison with the half agrees with ties to even.
TEST(EighteenDigitInteger, RoundedTenthMatchesTheDivisionAtEveryRemainderAndWidth) {
  const ConversionFlagsScope flagsScope;
  const ExtendedReal ten = ExtendedReal::fromInteger(10);
  constexpr std::uint64_t kLowestQuotient = 100000000000000000;  // v >= 10^18
  constexpr std::uint64_t kHighestQuotient = (~std::uint64_t{0} - 9) / 10;
  for (int width = 57; width <= 61; ++width) {
    const std::uint64_t lowest = std::uint64_t{1} << (width - 1);
    const std::uint64_t highest = (std::uint64_t{1} << width) - 1;
    for (const std::uint64_t quotient :
         {lowest, lowest + 1, lowest + (lowest >> 1) + 3, highest - 1, highest, kLowestQuotient,
          kLowestQuotient + 1, kHighestQuotient - 1, kHighestQuotient}) {
      if (quotient < std::max(lowest, kLowestQuotient) ||
          quotient > std::min(highest, kHighestQuotient)) {
        continue;
      }
      for (std::uint64_t remainder = 0; remainder < 10; ++remainder) {
        const std::uint64_t v = quotient * 10 + remainder;
        const ExtendedReal tenth = ExtendedReal::fromUnsigned(v) / ten;
        ASSERT_EQ(roundedTenth(v), toUnsigned(roundedToInteger(tenth))) << hexText(v);
      }
    }
  }
}

// Ties and their neighbours at every count of fraction bits: a tie goes to
// the even integer, one unit of the last place either side of it goes to
// the nearer integer, and with no fraction bits the significand is the
// integer.
TEST(EighteenDigitInteger, NearestIntegerOfSignificandRoundsTiesToEven) {
  EXPECT_EQ(detail::nearestIntegerOfSignificand(0xFFFFFFFFFFFFFFFF, 0), 0xFFFFFFFFFFFFFFFF);
  for (int fractionBits = 1; fractionBits <= 63; ++fractionBits) {
    const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
    const std::uint64_t integerBit = std::uint64_t{1} << (63 - fractionBits);
    // An odd and an even integer of 64 - fractionBits bits where there are
    // both (at 63 fraction bits only 1).
    for (const std::uint64_t integer : {integerBit, 2 * integerBit - 1, (integerBit + 1) | 1}) {
      if (integer >= 2 * integerBit) continue;
      const std::uint64_t tie = (integer << fractionBits) | half;
      const std::uint64_t even = integer + (integer & 1);
      EXPECT_EQ(detail::nearestIntegerOfSignificand(tie, fractionBits), even)
          << fractionBits << " " << integer;
      EXPECT_EQ(detail::nearestIntegerOfSignificand(tie - 1, fractionBits), integer)
          << fractionBits << " " << integer;
      if (tie == 0xFFFFFFFFFFFFFFFF) continue;  // no significand above it
      EXPECT_EQ(detail::nearestIntegerOfSignificand(tie + 1, fractionBits), integer + 1)
          << fractionBits << " " << integer;
    }
  }
}

// The integer-code stage of a normal double against the stage built on
// ExtendedReal operations: every binary exponent of a double, with random
// significands, and the doubles next to each power of ten from 10^-307 to
// 10^308, where the estimate of E and the correction by ten change.
TEST(ScaleNormalDouble, GivesTheSameExponentAndIntegerAsTheExtendedStage) {
  const ConversionFlagsScope flagsScope;
  const auto expectSame = [](std::uint64_t bits) {
    const ScaledDecimal expected =
        scaleToEighteenDigits(ExtendedReal::fromDouble(doubleFromBits(bits)).absolute());
    const ScaledDecimal actual = scaleNormalDoubleToEighteenDigits(bits);
    return actual.exponent == expected.exponent && actual.digits == expected.digits;
  };
  std::mt19937_64 random(0x5EED0005);
  for (std::uint64_t field = 1; field <= 0x7FE; ++field) {
    for (int i = 0; i < 600; ++i) {
      // Both signs; the significand random, all ones, or all zeros.
      const std::uint64_t fraction = i == 0   ? 0
                                     : i == 1 ? 0x000FFFFFFFFFFFFF
                                              : random() & 0x000FFFFFFFFFFFFF;
      const std::uint64_t bits = (random() & 0x8000000000000000) | (field << 52) | fraction;
      ASSERT_TRUE(expectSame(bits)) << hexText(bits);
    }
  }
  for (int k = -307; k <= 308; ++k) {
    const std::uint64_t nearest = std::bit_cast<std::uint64_t>(
        scaleByPowerOfTen(ExtendedReal::fromInteger(1), static_cast<std::int16_t>(k)).toDouble());
    for (std::uint64_t bits = nearest - 3; bits <= nearest + 3; ++bits) {
      ASSERT_TRUE(expectSame(bits)) << hexText(bits);
    }
  }
}

// The cell text in one pass against the composition for 15 digits: the
// carry off the front, half rounding up, the leading zero, the exponents at
// the ends of the double range, and random digit strings.
TEST(WriteCellText, LaysOutTheCellAsTheCompositionDoes) {
  const auto expectSame = [](bool negative, std::int16_t exponent, std::uint64_t digits) {
    textio::LineText expected;
    composeScientific(negative, exponent, digits, 15, 23, expected);
    char actual[25];
    detail::writeCellText(actual, negative, '.', {exponent, digits});
    return std::string_view(actual, 23) == expected.view();
  };
  const std::uint64_t digitCases[] = {0,
                                      1,
                                      99999999999999999,
                                      99500000000000000,
                                      100000000000000000,
                                      100000000000002499,
                                      100000000000002500,
                                      123456789012345678,
                                      999999999999999499,
                                      999999999999999500,
                                      999999999999999999};
  const std::int16_t exponentCases[] = {-308, -264, -100, -1, 0, 1, 9, 10, 99, 100, 307, 308};
  for (const std::uint64_t digits : digitCases) {
    for (const std::int16_t exponent : exponentCases) {
      EXPECT_TRUE(expectSame(false, exponent, digits)) << digits << " E " << exponent;
      EXPECT_TRUE(expectSame(true, exponent, digits)) << digits << " E " << exponent;
    }
  }
  std::mt19937_64 random(0x5EED0006);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t digits = random() % 1000000000000000000;
    const auto exponent = static_cast<std::int16_t>(static_cast<int>(random() % 617) - 308);
    ASSERT_TRUE(expectSame((i & 1) != 0, exponent, digits)) << digits << " E " << exponent;
  }
}

// The cell of a number of at most eight digits from the halves of its group
// against the two-group cell with a zero second group: every first and second half of
// the group at its edges (0, 9999 and the powers of ten), every digit in
// every place, both signs, and the exponents at the ends and at the carries
// of their digits.
TEST(WriteCellText, HalvesOfOneGroupLayOutTheCellAsTwoGroupsDo) {
  std::vector<std::uint32_t> halves = {0, 1, 9, 10, 99, 100, 999, 1000, 5000, 9999};
  for (std::uint32_t digit = 1; digit <= 9; ++digit) {
    for (std::uint32_t place = 1; place < 10000; place *= 10) halves.push_back(digit * place);
  }
  const int exponentCases[] = {-309, -308, -100, -10, -9, -1, 0, 1, 9, 10, 99, 100, 308, 309};
  for (const std::uint32_t upper : halves) {
    for (const std::uint32_t lower : halves) {
      const std::uint32_t group = upper * 10000 + lower;
      for (const int exponent : exponentCases) {
        for (const bool negative : {false, true}) {
          char expected[25];
          char actual[25];
          detail::writeCellTextOfGroups(expected, negative, '.', exponent, group, 0);
          detail::writeCellTextOfHalves(actual, negative, '.', exponent, upper, lower);
          ASSERT_EQ(std::string_view(actual, 23), std::string_view(expected, 23))
              << group << " E " << exponent;
          detail::writeCellTextOfHalves(actual, negative, ',', exponent, upper, lower);
          expected[kCellPointPlace] = ',';
          ASSERT_EQ(std::string_view(actual, 23), std::string_view(expected, 23))
              << group << " E " << exponent;
        }
      }
    }
  }
}

// The cell path of formatRoundedCell, both stages in integer code, against
// the general path: the arithmetic stage on ExtendedReal operations and the
// composition for 15 digits. The doubles next to each power of ten from
// 10^-307 to 10^308 (where v reaches 10^18, or ends in 999999999999999500 or
// above, as for 1e23), and random doubles of every binary exponent.
TEST(FormatScientificCell, GivesTheTextOfTheGeneralPath) {
  const auto expectSame = [](std::uint64_t bits) {
    const ExtendedReal widened = ExtendedReal::fromDouble(doubleFromBits(bits));
    ScaledDecimal scaled;
    {
      const ConversionFlagsScope flagsScope;
      scaled = scaleToEighteenDigits(widened.absolute());
    }
    textio::LineText expected;
    composeScientific(widened.isNegative(), scaled.exponent, scaled.digits, 15, 23, expected);
    textio::LineText actual;
    return formatRoundedCell(widened, actual) && actual.view() == expected.view();
  };
  std::mt19937_64 random(0x5EED0008);
  for (int k = -307; k <= 308; ++k) {
    const std::uint64_t nearest = std::bit_cast<std::uint64_t>(
        scaleByPowerOfTen(ExtendedReal::fromInteger(1), static_cast<std::int16_t>(k)).toDouble());
    for (std::uint64_t bits = nearest - 3; bits <= nearest + 3; ++bits) {
      ASSERT_TRUE(expectSame(bits | (random() & 0x8000000000000000))) << hexText(bits);
    }
  }
  EXPECT_TRUE(expectSame(0x44B52D02C7E14AF6));  // 1e23: the carry runs off the front
  for (std::uint64_t field = 1; field <= 0x7FE; ++field) {
    for (int i = 0; i < 100; ++i) {
      const std::uint64_t bits =
          (random() & 0x800FFFFFFFFFFFFF) | (field << 52);  // both signs, any significand
      ASSERT_TRUE(expectSame(bits)) << hexText(bits);
    }
  }
}

// roundedCellDigits against the rounding of the general path, v the nearest
// integer (ties to even) and v + 500: where it decides, the first 15 of the
// 18 digits agree and v + 500 stays below 10^18, and it decides wherever v +
// 500 does. Scaled values with 1 to 10 bits after the point: random ones,
// and ties n + 1/2 with n even and odd, n = 499 modulo 1000 among them (where
// rounding the tie down would show another digit).
TEST(RoundedCellDigits, ShowTheDigitsOfTheNearestInteger) {
  std::mt19937_64 random(0x5EED0042);
  const auto expectSame = [](int fractionBits, std::uint64_t significand) {
    const detail::RoundedSignificand scaled = {ExtendedReal::kExponentBias + 63 - fractionBits,
                                               significand};
    const std::uint64_t v = detail::nearestIntegerOfSignificand(significand, fractionBits);
    std::uint64_t rounded = 0;
    const bool decided = detail::roundedCellDigits(scaled, rounded);
    if (decided != (v + 500 < kTenToEighteen)) return false;
    return !decided || rounded / 1000 == (v + 500) / 1000;
  };
  for (int fractionBits = 1; fractionBits <= 10; ++fractionBits) {
    for (int i = 0; i < 20000; ++i) {
      const std::uint64_t significand = random() | ExtendedReal::kIntegerBit;
      ASSERT_TRUE(expectSame(fractionBits, significand)) << fractionBits << " " << significand;
    }
    for (std::uint64_t n = (kTenToEighteen >> fractionBits) / 1000 * 1000 - 2;
         (n >> (63 - fractionBits)) != 0; n -= 999) {
      // n + 1/2 for n = 998, 499, 0, ... modulo 1000, while bit 63 stays set.
      const std::uint64_t significand = ((2 * n + 1) << (fractionBits - 1));
      if ((significand & ExtendedReal::kIntegerBit) == 0) break;
      ASSERT_TRUE(expectSame(fractionBits, significand)) << fractionBits << " " << n;
    }
  }
}

// roundedCellDigitsOfProduct against the product rounded to 64 bits as the
// multiplication rounds it (multiplySignificands and roundSignificand), then
// as roundedCellDigits takes it: random significands, with fields that leave
// 0 to 11 bits after the point, where the rounding to 64 bits often carries
// into the bits that the rounding to an integer looks at, and products whose
// rounding to 64 bits is a tie.
TEST(RoundedCellDigits, OfAProductAreThoseOfTheRoundedProduct) {
  std::mt19937_64 random(0x5EED0043);
  for (int g = -1; g <= 11; ++g) {
    for (int i = 0; i < 20000; ++i) {
      std::uint64_t a = random() | ExtendedReal::kIntegerBit;
      std::uint64_t b =
          (i % 4 == 0 ? random() & 0xFFFFFFFFFF000000u : random()) | ExtendedReal::kIntegerBit;
      if (i % 4 == 1) {
        // Ties of the 64-bit rounding: the low word exactly 2^63 (the lowest
        // set bits of a and b at 1 and 62), with the top bit set (a above
        // 2^64 / 1.5) and high of either parity.
        a = (a | 0xAAAB000000000000u | 2) & ~std::uint64_t{1};
        b = 0xC000000000000000u;
      } else if (i % 4 == 2) {
        // With the top bit clear (a below 2^64 / 1.5) and a odd, the low word
        // is 2^62 or 2^63 + 2^62: a tie of either parity at bit 63.
        a = (a & 0x1FFFFFFFFFFFFFFFu) | ExtendedReal::kIntegerBit | 1;
        b = 0xC000000000000000u;
      }
      const int fieldA = 0x3FFF + static_cast<int>(random() % 64);
      const int fieldB = 62 + 2 * ExtendedReal::kExponentBias - g - fieldA;
      const detail::RoundedSignificand product =
          detail::roundSignificand(detail::multiplySignificands(fieldA, a, fieldB, b));
      // g = -1 with the top bit set would be a scaled value of 2^64 or more.
      if (detail::fractionBitsOf(product) < 0) continue;
      std::uint64_t expected = 0;
      const bool expectedDecided = detail::roundedCellDigits(product, expected);
      std::uint64_t actual = 0;
      ASSERT_EQ(detail::roundedCellDigitsOfProduct(fieldA, a, fieldB, b, actual), expectedDecided)
          << g << " " << a << " " << b;
      if (expectedDecided) {
        ASSERT_EQ(actual, expected) << g << " " << a << " " << b;
      }
    }
  }
}

// formatRoundedCell of values that are no doubles against formatScientific
// of their rounded double: significands that round down, up, to even at a
// tie, and up through all ones into the next power of two, in every field
// from below the subnormal doubles to beyond the largest double (where the
// rounding gives an infinity and the text stays as it was), and random
// ones. The flags are left clear, and a comma in the place of the point
// changes that character alone.
TEST(FormatRoundedCell, GivesTheCellOfTheRoundedDouble) {
  const std::uint64_t significands[] = {0x8000000000000000, 0x8000000000000400, 0x8000000000000401,
                                        0x8000000000000C00, 0x80000000000007FF, 0xFFFFFFFFFFFFF7FF,
                                        0xFFFFFFFFFFFFFC00, 0xFFFFFFFFFFFFFFFF};
  std::mt19937_64 random(0x5EED0031);
  const auto expectSame = [](std::uint16_t signExponent, std::uint64_t significand) {
    const ExtendedReal value = ExtendedReal::fromBits(signExponent, significand);
    const double rounded = value.toDouble();
    textio::LineText actual(std::string_view("unchanged"));
    setArithmeticFlags(ArithmeticFlags::kInexact);
    const bool finite = formatRoundedCell(value, actual);
    if (finite != std::isfinite(rounded)) return false;
    if (finite && arithmeticFlags() != 0) return false;
    if (actual.view() != (finite ? formatted(rounded).view() : std::string_view("unchanged"))) {
      return false;
    }
    // With a comma in the place of the point, on the integer path and on
    // the general one (zeros and subnormals) alike.
    textio::LineText withComma(std::string_view("unchanged"));
    if (formatRoundedCell(value, withComma, ',') != finite) return false;
    if (finite) actual.setAt(kCellPointPlace, ',');
    return withComma.view() == actual.view();
  };
  constexpr int kFieldShift = ExtendedReal::kExponentBias - 1023;
  for (int field = kFieldShift - 60; field <= kFieldShift + 0x7FF + 2; ++field) {
    for (const std::uint16_t sign : {std::uint16_t{0}, ExtendedReal::kSignMask}) {
      const auto signExponent = static_cast<std::uint16_t>(sign | field);
      for (const std::uint64_t significand : significands) {
        ASSERT_TRUE(expectSame(signExponent, significand)) << field << " " << hexText(significand);
      }
      const std::uint64_t significand = random() | ExtendedReal::kIntegerBit;
      ASSERT_TRUE(expectSame(signExponent, significand)) << field << " " << hexText(significand);
    }
  }
  clearArithmeticFlags();
}

struct TextCase {
  bool negative;
  std::int16_t exponent;
  std::uint64_t digits;
  int s;
  std::int16_t width;
  std::string_view expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.expected;
}

class ComposeScientific : public testing::TestWithParam<TextCase> {};

TEST_P(ComposeScientific, RoundsAndLaysOutTheDigits) {
  const TextCase& c = GetParam();
  textio::LineText text;
  composeScientific(c.negative, c.exponent, c.digits, c.s, c.width, text);
  EXPECT_EQ(text.view(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComposeScientific,
    testing::Values(
        TextCase{false, -1, 299999999999999989, 15, 23, " 3.00000000000000E-0001"},
        TextCase{false, 22, 999999999999999916, 15, 23, " 1.00000000000000E+0023"},
        TextCase{true, -1, 996000000000000000, 2, 10, "-1.0E+0000"},  // carry off the front
        TextCase{false, 5, 999999999999999995, 17, 25, " 1.0000000000000000E+0006"},
        TextCase{false, 14, 100000000000002500, 15, 23, " 1.00000000000003E+0014"},
        TextCase{false, 14, 100000000000002499, 15, 23, " 1.00000000000002E+0014"},
        TextCase{false, 7, 123456789012345678, 2, 10, " 1.2E+0007"},
        TextCase{false, 7, 125000000000000000, 2, 10, " 1.3E+0007"},
        TextCase{true, -5, 123456789012345678, 18, 26, "-1.23456789012345678E-0005"},
        TextCase{false, 0, 999999999999999999, 18, 26, " 9.99999999999999999E+0000"},
        TextCase{false, -264, 99500000000000000, 15, 23, " 0.99500000000000E-0264"},
        TextCase{false, -264, 99999999999999999, 15, 23, " 1.00000000000000E-0264"},
        TextCase{false, -324, 494065645841246544, 15, 23, " 4.94065645841247E-0324"},
        TextCase{false, 308, 179769313486231570, 15, 23, " 1.79769313486232E+0308"},
        TextCase{false, 1234, 100000000000000000, 15, 23, " 1.00000000000000E+1234"},
        TextCase{true, 0, 0, 15, 23, "-0.00000000000000E+0000"},
        TextCase{false, 3, 150000000000000000, 1, 0, " 2E+0003"},
        TextCase{false, 0, 100000000000000000, 15, 30, "        1.00000000000000E+0000"}),
    [](const testing::TestParamInfo<TextCase>& testCase) {
      return nameOf(testCase.param.expected) + "_" + widthName(testCase.param.width);
    });

// 2/3 (bits 3FE5555555555555) has the 18 digits 666666666666666630.
struct WidthCase {
  std::int16_t width;
  std::string expected;
};

void PrintTo(const WidthCase& c, std::ostream* os) {
  *os << c.expected;
}

class FormatScientificWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(FormatScientificWidth, SetsDigitsAndField) {
  EXPECT_EQ(cellText(0x3FE5555555555555, GetParam().width), GetParam().expected);
}

const std::string kEighteenDigitsOfTwoThirds = " 6.66666666666666630E-0001";

INSTANTIATE_TEST_SUITE_P(
    Widths, FormatScientificWidth,
    testing::Values(WidthCase{-32768, " 6.7E-0001"}, WidthCase{-1, " 6.7E-0001"},
                    WidthCase{0, " 6.7E-0001"}, WidthCase{9, " 6.7E-0001"},
                    WidthCase{10, " 6.7E-0001"}, WidthCase{11, " 6.67E-0001"},
                    WidthCase{23, " 6.66666666666667E-0001"},
                    WidthCase{26, kEighteenDigitsOfTwoThirds},
                    WidthCase{27, " " + kEighteenDigitsOfTwoThirds},
                    WidthCase{255, blanks(229) + kEighteenDigitsOfTwoThirds},
                    WidthCase{256, blanks(229) + kEighteenDigitsOfTwoThirds},
                    WidthCase{32767, blanks(229) + kEighteenDigitsOfTwoThirds}),
    [](const testing::TestParamInfo<WidthCase>& testCase) {
      return widthName(testCase.param.width);
    });

struct NonFiniteCase {
  std::uint64_t bits;
  std::int16_t width;
  std::string expected;
};

void PrintTo(const NonFiniteCase& c, std::ostream* os) {
  *os << hexText(c.bits) << c.expected;
}

class FormatScientificNonFinite : public testing::TestWithParam<NonFiniteCase> {};

TEST_P(FormatScientificNonFinite, GivesWordRightAligned) {
  EXPECT_EQ(cellText(GetParam().bits, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Words, FormatScientificNonFinite,
    testing::Values(NonFiniteCase{0x7FF0000000000000, 23, blanks(20) + "INF"},
                    NonFiniteCase{0xFFF0000000000000, 23, blanks(19) + "-INF"},
                    NonFiniteCase{0x7FF8000000000000, 23, blanks(20) + "NAN"},  // quiet
                    NonFiniteCase{0xFFF8000000000000, 23, blanks(20) + "NAN"},  // never signed
                    NonFiniteCase{0x7FF0000000000001, 23, blanks(20) + "NAN"},  // signalling
                    NonFiniteCase{0x7FFFFFFFFFFFFFFF, 23, blanks(20) + "NAN"},
                    NonFiniteCase{0x7FF0000000000000, 0, "INF"},
                    NonFiniteCase{0xFFF0000000000000, -7, "-INF"},
                    NonFiniteCase{0x7FF0000000000000, 300, blanks(252) + "INF"}),
    [](const testing::TestParamInfo<NonFiniteCase>& testCase) {
      return bitsName(testCase.param.bits) + "_" + widthName(testCase.param.width);
    });

TEST(FormatScientific, LeavesEveryFlagClear) {
  setArithmeticFlags(ArithmeticFlags::kOverflow);
  formatted(doubleFromBits(0x3FD3333333333333));  // inexact scaling
  EXPECT_EQ(arithmeticFlags(), 0);
  formatted(doubleFromBits(0x0000000000000001));
  EXPECT_EQ(arithmeticFlags(), 0);
}

// The text replaces all that the text held, with or without blanks in
// front: a full text gives the same as a fresh one.
TEST(FormatScientific, ReplacesWhatTheTextHeld) {
  const std::uint64_t bits[] = {0x3FE5555555555555, 0xBFE0000000000000, 0x8000000000000000,
                                0x7FF0000000000000, 0x7FF8000000000000};
  const std::int16_t widths[] = {-1, 9, 10, 23, 26, 27, 255, 300};
  for (const std::uint64_t b : bits) {
    for (const std::int16_t width : widths) {
      textio::LineText text(std::string(255, 'x'));
      formatScientific(doubleFromBits(b), width, text);
      EXPECT_EQ(text.view(), cellText(b, width)) << hexText(b) << " width " << width;
    }
  }
}

// Every finite double fills width 23 with exactly one "." at position 3.
TEST(FormatScientific, EveryFiniteDoubleHasOnePointAtPositionThree) {
  std::mt19937_64 random(0x5EED0001);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = random();
    if ((bits & 0x7FF0000000000000) == 0x7FF0000000000000) continue;  // not finite
    if (i % 8 == 0) bits &= 0x800FFFFFFFFFFFFF;                       // a subnormal
    const textio::LineText text = formatted(doubleFromBits(bits));
    ASSERT_EQ(text.length(), 23u) << hexText(bits);
    ASSERT_EQ(text.view().find('.'), 2u) << hexText(bits);
    ASSERT_EQ(text.view().rfind('.'), 2u) << hexText(bits);
  }
}

#if LDBL_MANT_DIG == 64
// Where long double is the x87 80-bit format, the arithmetic stage done in it
// with the same steps must give the same E and v.

int exponentFieldOf(long double x) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &x, sizeof x);
  std::uint16_t signExponent = 0;
  std::memcpy(&signExponent, bytes + 8, sizeof signExponent);
  return signExponent & 0x7FFF;
}

// Nearest integer, ties to even, for 0 <= v: adding and subtracting 2^63
// leaves no fraction bits in a 64-bit significand; from 2^63 on v has none.
long double roundedToInteger(long double v) {
  const long double twoTo63 = static_cast<long double>(std::uint64_t{1} << 63);
  if (v >= twoTo63) return v;
  const long double shifted = v + twoTo63;
  return shifted - twoTo63;
}

ScaledDecimal referenceScale(double value) {
  long double x = static_cast<long double>(value);
  if (x < 0) x = -x;
  const int e = exponentFieldOf(x) - 16383;
  int exponent = (e * 19728) >> 16;
  const int n = 17 - exponent;
  int m = n < 0 ? -n : n;
  long double p = static_cast<long double>(kSmallPowersOfTen[static_cast<std::size_t>(m % 8)]);
  m /= 8;
  for (std::size_t k = 0; m != 0; ++k, m /= 2) {
    if ((m & 1) != 0) p *= toLongDouble(kLargePowersOfTen[k]);
  }
  long double v = n > 0 ? x * p : (n < 0 ? x / p : x);
  v = roundedToInteger(v);
  if (v >= static_cast<long double>(std::uint64_t{1000000000000000000})) {
    v = roundedToInteger(v / static_cast<long double>(kSmallPowersOfTen[1]));
    ++exponent;
  }
  return {static_cast<std::int16_t>(exponent), static_cast<std::uint64_t>(v)};
}

TEST(ScaleToEighteenDigits, MatchesX87ExtendedArithmetic) {
  const ConversionFlagsScope flagsScope;
  std::mt19937_64 random(0x5EED0002);
  for (int i = 0; i < 300000; ++i) {
    std::uint64_t bits = random() & 0x7FFFFFFFFFFFFFFF;
    if (i % 8 == 0) bits &= 0x000FFFFFFFFFFFFF;  // a subnormal
    if (bits == 0 || bits >= 0x7FF0000000000000) continue;
    const double value = doubleFromBits(bits);
    const ScaledDecimal expected = referenceScale(value);
    const ScaledDecimal actual = scaleToEighteenDigits(ExtendedReal::fromDouble(value));
    ASSERT_EQ(actual.exponent, expected.exponent) << hexText(bits);
    ASSERT_EQ(actual.digits, expected.digits) << hexText(bits);
  }
}

TEST(ScaleNormalDouble, MatchesX87ExtendedArithmetic) {
  std::mt19937_64 random(0x5EED0007);
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t bits = random();
    const std::uint64_t field = (bits >> 52) & 0x7FF;
    if (field == 0 || field == 0x7FF) continue;
    const ScaledDecimal expected = referenceScale(doubleFromBits(bits));
    const ScaledDecimal actual = scaleNormalDoubleToEighteenDigits(bits);
    ASSERT_EQ(actual.exponent, expected.exponent) << hexText(bits);
    ASSERT_EQ(actual.digits, expected.digits) << hexText(bits);
  }
}
#endif

}  // namespace
}  // namespace numtext
