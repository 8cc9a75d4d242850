#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_flags_scope.h"
#include "extended_real_test_support.h"
#include "number_token.h"
#include "number_value.h"
#include "numtext/extended_real.h"
#include "numtext/format_scientific.h"
#include "numtext_test_support.h"
#include "scale_by_power_of_ten.h"
#include "short_decimal_of_token.h"

namespace numtext {
namespace {

const std::uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// The digits of a scanned token's mantissa, without the point.
std::string digitText(const NumberToken& token) {
  std::string text;
  for (std::size_t i = 0; i < token.mantissaLength; ++i) {
    if (token.mantissa[i] != '.') text += static_cast<char>(token.mantissa[i]);
  }
  return text;
}

// The integer that up to 19 digits form.
std::uint64_t integerOf(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

std::uint64_t doubleBits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

// ---------------------------------------------------------------- token stage

struct ScanCase {
  std::string_view token;
  bool negative;
  std::string_view digits;
  std::size_t fractionDigits;
  std::int32_t writtenExponent;
};

TEST(ScanNumberToken, SplitsAcceptedForms) {
  const std::string sixtyThreeFractionDigits = "." + std::string(63, '7');
  // 64 bytes that end in an exponent: its word loads reach into the slack.
  const std::string twoDigitExponentAtEnd = std::string(59, '0') + "1E-12";
  const std::string threeDigitExponentAtEnd = std::string(58, '0') + "1E123";
  const ScanCase cases[] = {
      {"12.5", false, "125", 1, 0},
      {"-12.5", true, "125", 1, 0},
      {".5", false, "5", 1, 0},
      {"5.", false, "5", 0, 0},
      {"+1", false, "1", 0, 0},
      {"-0", true, "0", 0, 0},
      {"007.50", false, "00750", 2, 0},
      // A lone point is a mantissa without digits, with or without sign and exponent.
      {".", false, "", 0, 0},
      {"+.", false, "", 0, 0},
      {"-.", true, "", 0, 0},
      {".E5", false, "", 0, 5},
      {"1.E5", false, "1", 0, 5},
      {"1e-5", false, "1", 0, -5},
      {"1E+0005", false, "1", 0, 5},
      {"1E0000000000000000000005", false, "1", 0, 5},
      {"1E4998", false, "1", 0, 4998},
      {"1E-4998", false, "1", 0, -4998},
      {"0.15e1", false, "015", 2, 1},
      // Integers of one to nine digits, with and without a point behind them.
      {"-42", true, "42", 0, 0},
      {"905", false, "905", 0, 0},
      {"1234", false, "1234", 0, 0},
      {"-12345", true, "12345", 0, 0},
      {"1234567", false, "1234567", 0, 0},
      {"12345678", false, "12345678", 0, 0},
      {"123456789", false, "123456789", 0, 0},
      {"1234567.5", false, "12345675", 1, 0},
      {"12345678.5e1", false, "123456785", 1, 1},
      {"42e-3", false, "42", 0, -3},
      // One digit before the point, and none to nine fraction digits behind it.
      {"5.E3", false, "5", 0, 3},
      {"-0.5", true, "05", 1, 0},
      {"1.234567", false, "1234567", 6, 0},
      {"1.2345678", false, "12345678", 7, 0},
      {"1.23456789", false, "123456789", 8, 0},
      {"-9.876543210987654e-7", true, "9876543210987654", 15, -7},
      {"0.000001e-3", false, "0000001", 6, -3},
      // Exponents of one to five digits, with and without sign, leading zeros among them.
      {"1E7", false, "1", 0, 7},
      {"1e+7", false, "1", 0, 7},
      {"-1.5E-7", true, "15", 1, -7},
      {"1E0", false, "1", 0, 0},
      {"1E-0", false, "1", 0, 0},
      {"1E12", false, "1", 0, 12},
      {"1e+09", false, "1", 0, 9},
      {"1.5E-30", false, "15", 1, -30},
      {"1E123", false, "1", 0, 123},
      {"1E+007", false, "1", 0, 7},
      {"1E-999", false, "1", 0, -999},
      {"1E1234", false, "1", 0, 1234},
      {"1E-0012", false, "1", 0, -12},
      {"1E+4998", false, "1", 0, 4998},
      {"1E00123", false, "1", 0, 123},
      {"1E-$1", false, "1", 0, -1},
      {"1E$12", false, "1", 0, 18},
      {"1E$123", false, "1", 0, 291},
      {twoDigitExponentAtEnd, false, std::string_view(twoDigitExponentAtEnd).substr(0, 60), 0, -12},
      {threeDigitExponentAtEnd, false, std::string_view(threeDigitExponentAtEnd).substr(0, 59), 0,
       123},
      // "$" exponents: a 32-bit two's-complement pattern, then the sign.
      {"1E$10", false, "1", 0, 16},
      {"1e$ff", false, "1", 0, 255},
      {"1E-$A", false, "1", 0, -10},
      {"1E$FFFFFFFF", false, "1", 0, -1},
      {"1E-$FFFFFFFF", false, "1", 0, 1},
      {"1E$FFFFEC7A", false, "1", 0, -4998},
      {"1E$1386", false, "1", 0, 4998},
      {"1E$000000000000000F", false, "1", 0, 15},  // leading zeros shift out no set bit
      {sixtyThreeFractionDigits, false, std::string_view(sixtyThreeFractionDigits).substr(1), 63,
       0},
      // The exact integer holds 19 digits, before and after the point, across word steps.
      {"1234567890123456789", false, "1234567890123456789", 0, 0},
      {"-12345678.90123456789", true, "1234567890123456789", 11, 0},
      {"12345678901234567890", false, "12345678901234567890", 0, 0},
      {"0000000000.0000000001e7", false, "00000000000000000001", 10, 7},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(std::string(c.token));
    NumberToken token{};
    ASSERT_TRUE(scanNumberToken(bytesOf(c.token), c.token.size(), token));
    EXPECT_EQ(token.negative, c.negative);
    EXPECT_EQ(digitText(token), c.digits);
    EXPECT_EQ(token.digitCount, c.digits.size());
    EXPECT_EQ(token.manyDigits, c.digits.size() > kExactDigitCount);
    if (!token.manyDigits) {
      EXPECT_EQ(token.exactDigits, integerOf(c.digits));
    }
    EXPECT_EQ(token.fractionDigits, c.fractionDigits);
    EXPECT_EQ(token.writtenExponent, c.writtenExponent);
  }
}

TEST(ScanNumberToken, RejectsFormsOutsideTheGrammar) {
  const std::string_view cases[] = {
      // No mantissa, or a sign in the wrong place.
      "+", "-", "--1", "+-1", "E5", "e5", "+E5",
      // Hexadecimal only in the exponent; no words or other exponent letters.
      "$1F", "-$1", "INF", "NAN", "1D5", "1d5",
      // Wrong separators or bytes after the last piece.
      "1,5", "1.2.3", "1E5x", "1E5.0", "1E+-5", "1.5;", "12abc", "1\xB5",
      // The same inside a run of eight bytes or more: a byte whose low seven bits are a
      // digit, and the neighbours of "0" and "9".
      "1234567\xB9", "-.12345678901234\xB0", "1234567/", "1234567:", "12345678:1", "5.E", "1E5E5",
      "1.x", "1.5.5", "1.234567x", "1.2345678x", "1.23456789.",
      // Nothing after the mark, the sign or the "$", or no digit there.
      "1E", "1e", "1E+", "1E-", "1E$", "1E+$", "1E-$", "1Ex", "1E$G", "1E+x", "1E1x", "1E-1.",
      "1E12x", "1E+12$", "1E123x", "1E-123.5", "1E1234x", "1E+$1x",
      // Exponent out of range.
      "1E4999", "1E-4999", "1E$1387", "1E$FFFFEC79", "1E$FFFF", "1E2147483647",
      // More than 32 bits: the decimal value reaches 2^31, or a set bit leaves the 32 bits.
      "1E2147483648", "1E4294967295", "1E-4294967295", "1E4294962298", "1E99999999999999999999",
      "1E$123456789", "1E$80000000", "1E-$80000000", "1E$100000000", "1E$1FFFFFFFF"};
  for (std::string_view c : cases) {
    SCOPED_TRACE(std::string(c));
    NumberToken token{};
    EXPECT_FALSE(scanNumberToken(bytesOf(c), c.size(), token));
  }
}

TEST(ScanNumberToken, SignStepsMatchTheirGenerator) {
  for (int b = 0; b < 256; ++b) {
    const int expected = b == '+' ? 1 : b == '-' ? -1 : 0;
    EXPECT_EQ(detail::kSignSteps[static_cast<std::size_t>(b)], expected) << b;
  }
}

// readNumber scans in place over all the bytes its reader holds, so a run
// of digits far longer than a token reaches the scan: its counts must not
// wrap (a count of 256 would read as 0).
TEST(ScanNumberToken, CountsARunLongerThanAnyTokenExactly) {
  constexpr std::size_t kIntegerDigits = 40000;
  constexpr std::size_t kFractionDigits = 30000;
  std::vector<std::uint8_t> text(kIntegerDigits, '7');
  text.push_back('.');
  text.insert(text.end(), kFractionDigits, '0');
  text.push_back(' ');
  text.resize(text.size() + kNumberScanSlack, 0);
  NumberToken token{};
  EXPECT_EQ(scanNumber(text.data(), token), kIntegerDigits + 1 + kFractionDigits);
  EXPECT_TRUE(token.manyDigits);
  EXPECT_EQ(token.digitCount, kIntegerDigits + kFractionDigits);
  EXPECT_EQ(token.mantissaLength, kIntegerDigits + 1 + kFractionDigits);
  EXPECT_EQ(token.fractionDigits, kFractionDigits);
}

// ----------------------------------------------------------- arithmetic stage

// Every digit through the rounded ExtendedReal steps, from the first one on.
ExtendedReal slowAccumulation(std::string_view digits) {
  const ExtendedReal ten = ExtendedReal::fromUnsigned(10);
  ExtendedReal accumulator;
  for (char c : digits) {
    accumulator = accumulator * ten;
    accumulator = accumulator + ExtendedReal::fromUnsigned(static_cast<std::uint64_t>(c - '0'));
  }
  return accumulator;
}

// The same steps on the x87 unit, where long double is its 80-bit format.

ExtendedReal x87Accumulation(std::string_view digits) {
  volatile long double accumulator = 0.0L;
  for (char c : digits) {
    accumulator = accumulator * 10.0L;
    accumulator = accumulator + static_cast<long double>(c - '0');
  }
  const long double value = accumulator;
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&signExponent, bytes + 8, sizeof signExponent);
  return ExtendedReal::fromBits(signExponent, significand);
}

std::string decimalText(std::uint64_t value) {
  std::string reversed;
  do {
    reversed += static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return {reversed.rbegin(), reversed.rend()};
}

TEST(NumberTokenValue, ExactIntegerPathAgreesWithRoundedSteps) {
  std::mt19937_64 random(20240611);
  std::vector<std::string> digitStrings = {
      "0",
      "9",
      "0000000000000000000000000000000000000000000000000000000000000000",
      "18446744073709551615",  // 2^64 - 1: the last integer of the exact path
      "18446744073709551616",  // 2^64: the last digit leaves it
      "18446744073709551619",
      "1844674407370955161999",
      "99999999999999999999",
      "00000000000018446744073709551617",
      std::string(64, '9'),
      std::string(64, '1')};
  // Around 2^64: the 19-digit prefix of 2^64 - 1 followed by each last digit,
  // and integers just below 2^64 followed by random tails.
  for (char last = '0'; last <= '9'; ++last) {
    digitStrings.push_back(std::string("1844674407370955161") + last);
  }
  auto randomDigits = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int i = 0; i < 200; ++i) {
    const std::uint64_t nearTop = std::numeric_limits<std::uint64_t>::max() - random() % 1000;
    const std::string head = decimalText(nearTop);
    digitStrings.push_back(head + randomDigits(static_cast<std::size_t>(
                                      random() % (kMaxNumberTokenLength - head.size()))));
  }
  for (int i = 0; i < 5000; ++i) {
    digitStrings.push_back(randomDigits(1 + random() % kMaxNumberTokenLength));
  }

  const ConversionFlagsScope flagsScope;
  for (const std::string& digits : digitStrings) {
    SCOPED_TRACE(digits);
    NumberToken token{};
    ASSERT_TRUE(scanNumberToken(bytesOf(digits), digits.size(), token));
    const ExtendedReal value = numberTokenValue(token);
    const ExtendedReal reference = slowAccumulation(digits);
    EXPECT_TRUE(value.sameBits(reference))
        << std::hex << value.signExponent() << ":" << value.significand() << " vs "
        << reference.signExponent() << ":" << reference.significand();
    if constexpr (kLongDoubleIsExtended) {
      EXPECT_TRUE(reference.sameBits(x87Accumulation(digits)));
    }
  }
}

// ------------------------------------------------------------ whole parse

struct ValueCase {
  std::string_view token;
  std::uint16_t signExponent;  // the ExtendedReal
  std::uint64_t significand;
  std::uint64_t doubleBits;  // its toDouble()
};

TEST(ParseNumberToken, ReadsTokensToTheirExactValues) {
  const std::string sixtyFourOnes(64, '1');
  const std::string longLeadingZeros = std::string(59, '0') + "1E5";
  const std::string sixtyThreeFractionDigits = "." + std::string(62, '0') + "1";
  const ValueCase cases[] = {
      {"0", 0x0000, 0, 0},
      {"-0", 0x8000, 0, 0x8000000000000000},
      {".", 0x0000, 0, 0},
      {"+.", 0x0000, 0, 0},
      {"-.", 0x8000, 0, 0x8000000000000000},
      {".E5", 0x0000, 0, 0},
      {"12.5", 0x4002, 0xC800000000000000, 0x4029000000000000},
      {"-12.5", 0xC002, 0xC800000000000000, 0xC029000000000000},
      {".5", 0x3FFE, 0x8000000000000000, 0x3FE0000000000000},
      {"5.", 0x4001, 0xA000000000000000, 0x4014000000000000},
      {"+1", 0x3FFF, 0x8000000000000000, 0x3FF0000000000000},
      {"1.E5", 0x400F, 0xC350000000000000, 0x40F86A0000000000},
      {"1E+0005", 0x400F, 0xC350000000000000, 0x40F86A0000000000},
      {"1E0000000000000000000005", 0x400F, 0xC350000000000000, 0x40F86A0000000000},
      {longLeadingZeros, 0x400F, 0xC350000000000000, 0x40F86A0000000000},
      {"1e-5", 0x3FEE, 0xA7C5AC471B478423, 0x3EE4F8B588E368F1},
      {"0.1", 0x3FFB, 0xCCCCCCCCCCCCCCCD, 0x3FB999999999999A},
      {"1.23456789012345E+0001", 0x4002, 0xC587E6997B82A0B1, 0x4028B0FCD32F7054},
      {sixtyThreeFractionDigits, 0x3F2D, 0xD29FE4B18E88640F, 0x32DA53FC9631D10D},
      // 2^53 + 1: exact in ExtendedReal, a tie in the double conversion.
      {"9007199254740993", 0x4034, 0x8000000000000400, 0x4340000000000000},
      // 9007199254740992.9990234375, then rounded down to 2^53.
      {"9007199254740993.000001", 0x4034, 0x80000000000003FF, 0x4340000000000000},
      // 2^64 and 2^64 + 1: the 20th digit leaves the exact path and rounds.
      {"18446744073709551616", 0x403F, 0x8000000000000000, 0x43F0000000000000},
      {"18446744073709551617", 0x403F, 0x8000000000000000, 0x43F0000000000000},
      {sixtyFourOnes, 0x40D0, 0xACDC8D971C46CD30, 0x4D059B91B2E388DA},
      // The largest double, and the first values that no double holds.
      // 5902958103587056517 * 100 is 2^69 - 12: the rounded product carries
      // out of the 64 bits, into the exponent.
      {"5902958103587056517E2", 0x4044, 0x8000000000000000, 0x4440000000000000},
      {"-5902958103587056517E2", 0xC044, 0x8000000000000000, 0xC440000000000000},
      {"1.797693134862315807E308", 0x43FE, 0xFFFFFFFFFFFFFBF7, 0x7FEFFFFFFFFFFFFF},
      {"1.797693134862315808E308", 0x43FE, 0xFFFFFFFFFFFFFC01, 0x7FF0000000000000},
      {"1E400", 0x452F, 0xDA763FC8CB9FF9E7, 0x7FF0000000000000},
      {"1E4932", 0x7FFE, 0xD72CB2A95C7EF6CD, 0x7FF0000000000000},
      {"1.18973149535723176E4932", 0x7FFE, 0xFFFFFFFFFFFFFFB2, 0x7FF0000000000000},
      // Quotients by a tabulated power whose remainder lies above half the
      // odd divisor by the least possible margin, 2 * remainder = divisor + 1:
      // they round up, and a bound one off would leave them a unit low.
      {"9821556851146383338E-34", 0x3FCD, 0x8D8B262D3B966505, 0x3CD1B164C5A772CD},
      {"9457189280227749612E-72", 0x3F4E, 0xE7E3BD3F0418E04F, 0x34ECFC77A7E0831C},
      {"9593514279657748890E-110", 0x3ED0, 0xC81D0E29D2D85971, 0x2D0903A1C53A5B0B},
      {"9762096832532013467E-241", 0x3D1D, 0xB4ABEDB6426D36A1, 0x11D6957DB6C84DA7},
      {"9784867298481515186E-245", 0x3D10, 0x9459F5728CA62173, 0x11028B3EAE5194C4},
      // Below the double range, and below the ExtendedReal range: no failure.
      {"2E-324", 0x3BCB, 0xCF42894A5DCE35EB, 0},
      {"3E-324", 0x3BCC, 0x9B71E6F7C65AA870, 1},
      {"4.9E-324", 0x3BCC, 0xFDE4B4FB194FCEDA, 1},
      {"1E-4940", 0x0000, 0x0000000663278E62, 0},
      {"1E-4998", 0x0000, 0, 0},
      {"-1E-4951", 0x8000, 0, 0x8000000000000000},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.token));
    ExtendedReal value;
    ASSERT_TRUE(parseNumberToken(bytesOf(c.token), c.token.size(), value));
    EXPECT_EQ(value.signExponent(), c.signExponent);
    EXPECT_EQ(value.significand(), c.significand);
    EXPECT_EQ(doubleBits(value.toDouble()), c.doubleBits);
  }
}

// The quotients of ReadsTokensToTheirExactValues that lie closest above a
// half, against the hardware: the digits divided by the power of ten built
// step by step from the large powers, each product and the quotient rounded
// by the x87.
TEST(ParseNumberToken, QuotientsJustAboveAHalfMatchX87Division) {
  if (!kLongDoubleIsExtended) GTEST_SKIP() << "long double is not the double-extended format";
  const struct {
    std::string_view token;
    std::uint64_t digits;
    unsigned power;
  } cases[] = {
      {"9821556851146383338E-34", 9821556851146383338u, 34},
      {"9457189280227749612E-72", 9457189280227749612u, 72},
      {"9593514279657748890E-110", 9593514279657748890u, 110},
      {"9762096832532013467E-241", 9762096832532013467u, 241},
      {"9784867298481515186E-245", 9784867298481515186u, 245},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.token));
    volatile long double power = static_cast<long double>(kSmallPowersOfTen[c.power % 8]);
    for (unsigned k = 0, m = c.power / 8; m != 0; ++k, m /= 2) {
      if ((m & 1) != 0) power = power * toLongDouble(kLargePowersOfTen[k]);
    }
    const ExtendedReal expected = fromLongDouble(static_cast<long double>(c.digits) / power);
    ExtendedReal value;
    ASSERT_TRUE(parseNumberToken(bytesOf(c.token), c.token.size(), value));
    EXPECT_EQ(hex(value), hex(expected));
  }
}

TEST(ParseNumberToken, EquivalentSpellingsGiveTheSameBits) {
  const std::vector<std::vector<std::string_view>> groups = {
      {"1.5", "15E-1", "0.15E1", "+1.50", "150e-2", "1.5E$0"},
      {"1E16", "1E$10", "1e$00000010", "10000000000000000"},
      {"1E255", "1e$ff", "1E$FF"},
      {"1E-10", "1E-$A", "1e-$a"},
      {"1E-1", "1E$FFFFFFFF", "0.1", ".1"},
      {"1E-4998", "1E$FFFFEC7A", "0"},
      {"1E4932", "1E$1344"},
  };
  for (const auto& group : groups) {
    ExtendedReal first;
    ASSERT_TRUE(parseNumberToken(bytesOf(group[0]), group[0].size(), first));
    for (std::string_view token : group) {
      SCOPED_TRACE(std::string(token));
      ExtendedReal value;
      ASSERT_TRUE(parseNumberToken(bytesOf(token), token.size(), value));
      EXPECT_TRUE(value.sameBits(first));
    }
  }
}

TEST(ParseNumberToken, FailureLeavesTheValueUntouchedAndTheFlagsClear) {
  // Grammar failures and overflow beyond the ExtendedReal range.
  const std::string_view failing[] = {
      "1E4998",
      "1.2E4932",
      "1.18973149535723177E4932",
      "99999999999999999999999999999999999999999999999999999999E4940",
      "-1E4998",
      "1E4999",
      "INF",
      "1,5"};
  const ExtendedReal untouched = ExtendedReal::fromBits(0x1234, 0x5678);
  for (std::string_view token : failing) {
    SCOPED_TRACE(std::string(token));
    setArithmeticFlags(ArithmeticFlags::kInexact | ArithmeticFlags::kUnderflow);
    ExtendedReal value = untouched;
    EXPECT_FALSE(parseNumberToken(bytesOf(token), token.size(), value));
    EXPECT_TRUE(value.sameBits(untouched));
    EXPECT_EQ(arithmeticFlags(), 0);  // nothing raised inside surfaces, overflow least of all
  }
  // A success that rounds and underflows leaves the flags clear as well.
  clearArithmeticFlags();
  ExtendedReal value;
  EXPECT_TRUE(parseNumberToken(bytesOf("1E-4940"), 7, value));
  EXPECT_EQ(arithmeticFlags(), 0);
  setArithmeticFlags(ArithmeticFlags::kOverflow);
  EXPECT_TRUE(parseNumberToken(bytesOf("0.1"), 3, value));
  EXPECT_EQ(arithmeticFlags(), 0);
}

// The token's value by the rules applied one byte at a time: the grammar
// step by step, every digit through the rounded ExtendedReal steps, then
// the scale and the sign; false when the token is no number.
bool referenceValue(std::string_view token, ExtendedReal& value) {
  const ConversionFlagsScope flagsScope;
  std::size_t i = 0;
  const bool negative = !token.empty() && token[0] == '-';
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) ++i;
  const std::size_t mantissaStart = i;
  std::string digits;
  int fractionDigits = 0;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9') digits += token[i++];
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
      digits += token[i++];
      ++fractionDigits;
    }
  }
  if (i == mantissaStart) return false;
  std::int64_t exponent = 0;
  if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
    ++i;
    if (i == token.size()) return false;
    const bool exponentNegative = token[i] == '-';
    if (token[i] == '+' || token[i] == '-') {
      if (++i == token.size()) return false;
    }
    std::uint64_t pattern = 0;
    const std::size_t digitsStart = i + (token[i] == '$' ? 1 : 0);
    if (token[i] == '$') {
      for (++i; i < token.size() && std::isxdigit(static_cast<unsigned char>(token[i])); ++i) {
        const char c = token[i];
        pattern =
            pattern * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        if (pattern > 0xFFFFFFFFu) return false;
      }
    } else {
      for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        pattern = pattern * 10 + static_cast<std::uint64_t>(token[i] - '0');
        if (pattern >= (std::uint64_t{1} << 31)) return false;
      }
    }
    if (i == digitsStart) return false;
    std::uint32_t bits = static_cast<std::uint32_t>(pattern);
    if (exponentNegative) bits = 0u - bits;
    exponent = static_cast<std::int32_t>(bits);
    if (exponent <= -4999 || exponent >= 4999) return false;
  }
  if (i != token.size()) return false;
  ExtendedReal accumulator = slowAccumulation(digits);
  accumulator =
      scaleByPowerOfTen(accumulator, static_cast<std::int16_t>(exponent - fractionDigits));
  if (negative) accumulator = accumulator.negated();
  if ((arithmeticFlags() & ArithmeticFlags::kOverflow) != 0) return false;
  value = accumulator;
  return true;
}

// Tokens around the limits of the word-at-a-time scan: 18 to 20 digits
// (the end of the exact integer), leading zeros, runs that end on and beside
// the eight-byte steps, exponents up to 4999 with and without zeros in
// front, "$" exponents, and bytes that make the token no number.
std::string generatedToken(std::mt19937_64& random) {
  auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto digits = [&](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('0' + pick(10));
    return text;
  };
  static constexpr std::string_view kSigns[] = {"", "", "+", "-", "-"};
  static constexpr std::string_view kOddities[] = {"",  "",   "",  "",   "",  "",  "x", ".",
                                                   "E", "e-", "+", "$1", "1", "0", ";"};
  std::string token(kSigns[pick(5)]);
  if (pick(5) == 0) token += std::string(pick(4), '0');
  const std::size_t integerDigits = pick(21);
  token += digits(integerDigits);
  if (pick(4) != 0) token += "." + digits(pick(21 - (integerDigits > 20 ? 20 : integerDigits)));
  switch (pick(5)) {
    case 0:
      break;
    case 1:
      token +=
          (pick(2) == 0 ? "E" : "e") + std::string(kSigns[pick(5)]) + std::to_string(pick(5002));
      break;
    case 2:
      token += "E" + std::string(kSigns[pick(5)]) + std::string(pick(6), '0') + digits(pick(4));
      break;
    case 3:
      token += "e-" + std::to_string(4990 + pick(12));
      break;
    default:
      token += "E$" + digits(pick(4));
      break;
  }
  token += kOddities[pick(15)];
  if (token.empty()) token = ".";
  return token.size() <= kMaxNumberTokenLength ? token : token.substr(0, kMaxNumberTokenLength);
}

TEST(ParseNumberToken, AgreesWithAByteByByteReferenceOnGeneratedTokens) {
  std::mt19937_64 random(20261222);
  int mismatches = 0;
  int numbers = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const std::string token = generatedToken(random);
    ExtendedReal expected = ExtendedReal::fromBits(0x1234, 0x5678);
    ExtendedReal value = expected;
    const bool expectedOk = referenceValue(token, expected);
    const bool ok = parseNumberToken(bytesOf(token), token.size(), value);
    numbers += ok ? 1 : 0;
    if (ok != expectedOk || (ok && !value.sameBits(expected))) {
      if (++mismatches <= 10) ADD_FAILURE() << token;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Both kinds are well represented.
  EXPECT_GT(numbers, 300'000);
  EXPECT_LT(numbers, 900'000);
}

// ---------------------------------------------------------- short decimals

// The cell texts of a number token by the two roads: its value rounded to a
// double and formatted, and its ShortDecimal when it has one (else empty).
struct CellTexts {
  std::string formatted;
  std::string shown;
};

CellTexts cellTextsOf(const std::string& token) {
  std::vector<std::uint8_t> bytes(token.begin(), token.end());
  bytes.resize(bytes.size() + kNumberScanSlack + 1, 0);
  NumberToken scanned{};
  const std::size_t stop = scanNumber(bytes.data(), scanned);
  EXPECT_EQ(stop, token.size()) << token;
  ExtendedReal value;
  EXPECT_TRUE(numberValue(scanned, value)) << token;
  CellTexts texts;
  textio::LineText text;
  formatScientific(value.toDouble(), 23, text);
  texts.formatted = std::string(text.view());
  ShortDecimal shown;
  if (findShortDecimal(scanned, shown)) {
    formatShortDecimalCell(shown, text);
    texts.shown = std::string(text.view());
  }
  return texts;
}

TEST(ShortDecimal, LeadBoundsMatchTheirGenerator) {
  for (std::size_t c = 0; c <= kMaxNumberTokenLength; ++c) {
    std::uint64_t expected = ~std::uint64_t{0};
    if (c >= 1 && c <= 15) {
      expected = 1;
      for (std::size_t k = 1; k < c; ++k) expected *= 10;
    }
    EXPECT_EQ(detail::kShortDecimalLeadBounds[c], expected) << c;
  }
}

TEST(ShortDecimal, ShowsTheTextOfTheFormattedDoubleOrStandsAside) {
  const struct {
    const char* token;
    bool shown;
  } cases[] = {
      {"1", true},
      {"-0.5", true},
      {"0.3", true},
      {"1e23", true},                 // the double lies below, the carry gives 1E+0023
      {"9.99999999999999e22", true},  // fifteen nines
      {"999999999999999e186", true},  // exponent 200
      {"1e200", true},
      {"-1E-200", true},
      {"000012.50", true},                 // leading and trailing zeros
      {"100000000000000", true},           // fifteen digits, the least without a leading zero
      {"0999999999999999", true},          // sixteen digits, one of them a leading zero
      {"1000000000000000", false},         // sixteen significant digits
      {"0.000000000000000000001", false},  // 22 digits: more than an integer holds
      {"123456.789", true},
      {"-5.3360865168837925e-23", false},  // 17 significant digits
      {"100000000000002.5", false},        // 16: the half rounds up
      {"-1791681933.408005", false},       // 16: the 18-digit integer decides
      {"9.95e-265", false},                // the estimate is one too large there
      {"1e201", false},
      {"1e-201", false},
      {"0", false},
      {"-0.0e5", false},
      {".", false},
      {"-.e7", false},
  };
  for (const auto& c : cases) {
    const CellTexts texts = cellTextsOf(c.token);
    EXPECT_EQ(!texts.shown.empty(), c.shown) << c.token;
    if (!texts.shown.empty()) {
      EXPECT_EQ(texts.shown, texts.formatted) << c.token;
    }
  }
}

TEST(ShortDecimal, AgreesWithTheFormattedDoubleAtRandom) {
  std::mt19937_64 random(20);
  int shownCount = 0;
  for (int round = 0; round < 200'000; ++round) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string mantissa;
    for (int i = 0; i < digits; ++i) mantissa += static_cast<char>('0' + random() % 10);
    const auto point = static_cast<std::size_t>(random() % (mantissa.size() + 1));
    const int exponent = static_cast<int>(random() % 421) - 210;
    const std::string token = std::string(random() % 2 != 0 ? "-" : "") +
                              mantissa.substr(0, point) + "." + mantissa.substr(point) + "e" +
                              std::to_string(exponent);
    if (integerOf(mantissa) == 0) continue;
    const CellTexts texts = cellTextsOf(token);
    if (texts.shown.empty()) continue;
    ++shownCount;
    ASSERT_EQ(texts.shown, texts.formatted) << token;
  }
  EXPECT_GT(shownCount, 100'000);
}

}  // namespace
}  // namespace numtext
