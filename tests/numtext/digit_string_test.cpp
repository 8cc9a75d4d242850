#include "digit_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace numtext {
namespace {

// The digits of v, most significant first, padded with zeros to count.
std::string referenceDigits(std::uint64_t v, std::size_t count) {
  std::string digits(count, '0');
  for (std::size_t i = count; i-- > 0; v /= 10) digits[i] = static_cast<char>('0' + v % 10);
  return digits;
}

// The lane arithmetic of the eight-digit word against digit-by-digit
// division, over its whole domain 0 .. 10^8 - 1. The reference is built
// incrementally (a decimal counter), so the loop stays fast.
TEST(DigitString, EightDigitsMatchDivisionForEveryValue) {
  char expected[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
  for (std::uint32_t x = 0; x < 100000000; ++x) {
    char actual[8];
    writeEightDigits(x, actual);
    ASSERT_EQ(std::string(actual, 8), std::string(expected, 8)) << x;
    for (int i = 7; i >= 0 && ++expected[i] > '9'; --i) expected[i] = '0';
  }
}

// The eighteen digits in full, and the leading sixteen of them, against
// division digit by digit.
TEST(DigitString, EighteenDigitsKeepLeadingZerosAndEveryGroup) {
  const std::uint64_t cases[] = {0,
                                 1,
                                 99999999,
                                 100000000,
                                 9999999999999999,
                                 10000000000000000,
                                 99241610332960957,
                                 100000000000000000,
                                 123456789012345678,
                                 999999999999999999};
  for (const std::uint64_t v : cases) {
    char actual[18];
    writeEighteenDigits(v, actual);
    EXPECT_EQ(std::string(actual, 18), referenceDigits(v, 18)) << v;
    char leading[16];
    writeLeadingSixteenDigits(v, leading);
    EXPECT_EQ(std::string(leading, 16), referenceDigits(v, 18).substr(0, 16)) << v;
  }
  std::mt19937_64 random(0x5EED0004);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t v = random() % 1000000000000000000u;
    char actual[18];
    writeEighteenDigits(v, actual);
    ASSERT_EQ(std::string(actual, 18), referenceDigits(v, 18)) << v;
    char leading[16];
    writeLeadingSixteenDigits(v, leading);
    ASSERT_EQ(std::string(leading, 16), referenceDigits(v, 18).substr(0, 16)) << v;
  }
}

// The sixteen digits of two groups by the form in use (SSE2 where the target
// has it) and by the portable one, at the edges of each group (0, powers of
// ten and their neighbours, 10^8 - 1) and at random.
TEST(DigitString, SixteenDigitsInUseMatchThePortableForm) {
  std::vector<std::uint32_t> groups = {0, 99999999};
  for (std::uint32_t power = 1; power < 100000000; power *= 10) {
    groups.insert(groups.end(), {power - 1, power, power + 1});
  }
  std::mt19937 random(0x5EED0016);
  for (int i = 0; i < 2000; ++i) groups.push_back(static_cast<std::uint32_t>(random() % 100000000));
  for (const std::uint32_t high : groups) {
    for (std::size_t k = 0; k < groups.size(); k += 7) {
      const std::uint32_t low = groups[(k + high) % groups.size()];
      char inUse[16];
      char portable[16];
      writeSixteenDigits(high, low, inUse);
      writeSixteenDigitsPortable(high, low, portable);
      ASSERT_EQ(std::string(inUse, 16), std::string(portable, 16)) << high << " " << low;
    }
  }
}

}  // namespace
}  // namespace numtext
