#include "numtext/byte_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace numtext {
namespace {

// Plain per-byte references.
bool isDigitByte(std::uint8_t b) {
  return b >= '0' && b <= '9';
}
bool isSeparatorByte(std::uint8_t b) {
  return b <= 0x20;
}

// The first index of bytes[0..lanes-1] that meets stop, or lanes.
int firstStop(const std::uint8_t (&bytes)[8], const std::function<bool(std::uint8_t)>& stop,
              int lanes) {
  for (int i = 0; i < lanes; ++i) {
    if (stop(bytes[i])) return i;
  }
  return lanes;
}

// Every byte value b in every lane position p, with the lanes before p
// holding pass (a byte that the test does not stop at) and every byte value
// in the lane after p, the one that a wrong borrow or carry would reach
// first; the lanes further up hold pass or, in a second round, stop, a byte
// that it stops at. The helper must give the reference's index each time,
// among the lowest `lanes` lanes (lanes when none of them stops).
void expectLanewise(std::uint8_t pass, std::uint8_t stopByte,
                    const std::function<bool(std::uint8_t)>& stop,
                    const std::function<int(std::uint64_t)>& helper, int lanes = 8) {
  int mismatches = 0;
  for (int upper = 0; upper < 2; ++upper) {
    for (int p = 0; p < lanes; ++p) {
      for (int b = 0; b < 256; ++b) {
        const int nextValues = p + 1 < 8 ? 256 : 1;  // the last lane has none after it
        for (int next = 0; next < nextValues; ++next) {
          std::uint8_t bytes[8];
          for (int i = 0; i < 8; ++i) bytes[i] = i < p ? pass : (upper != 0 ? stopByte : pass);
          bytes[p] = static_cast<std::uint8_t>(b);
          if (p + 1 < 8) bytes[p + 1] = static_cast<std::uint8_t>(next);
          const int expected = firstStop(bytes, stop, lanes);
          const int actual = helper(loadLanes(bytes));
          if (actual != expected && ++mismatches <= 5) {
            ADD_FAILURE() << "lane " << p << " byte " << std::hex << b << " next " << next << ": "
                          << actual << " instead of " << expected;
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(ByteLanes, LoadPutsTheFirstByteInTheLowestLane) {
  const std::uint8_t bytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(loadLanes(bytes), 0xEFCDAB8967452301u);
}

TEST(ByteLanes, LeadingDigitLanesMatchesThePerByteTestForEveryByteInEveryLane) {
  expectLanewise(
      '5', 'x', [](std::uint8_t b) { return !isDigitByte(b); }, leadingDigitLanes);
}

TEST(ByteLanes, LowNonDigitMarksMatchThePerByteTestInTheirLanes) {
  for (int lanes = 1; lanes <= 4; ++lanes) {
    SCOPED_TRACE(lanes);
    expectLanewise(
        '5', 'x', [](std::uint8_t b) { return !isDigitByte(b); },
        [lanes](std::uint64_t word) {
          const std::uint32_t marks = lowNonDigitMarks(lowDigitValueLanes(word), lanes);
          const int lane = lowestMarkedLane(marks);
          // No mark outside the selected lanes.
          EXPECT_EQ(marks & ~static_cast<std::uint32_t>((std::uint64_t{1} << (8 * lanes)) - 1), 0u);
          return lane < lanes ? lane : lanes;
        },
        lanes);
  }
}

TEST(ByteLanes, LeadingTwoDigitsValueJoinsEveryPair) {
  for (std::uint8_t tens = '0'; tens <= '9'; ++tens) {
    for (std::uint8_t ones = '0'; ones <= '9'; ++ones) {
      // The lanes above the pair hold bytes that are no digits.
      const std::uint8_t bytes[8] = {tens, ones, 0xFF, 0x00, 'x', ' ', 0x80, 0x2F};
      EXPECT_EQ(leadingTwoDigitsValue(lowDigitValueLanes(loadLanes(bytes))),
                static_cast<std::uint32_t>((tens - '0') * 10 + (ones - '0')));
    }
  }
}

TEST(ByteLanes, WithLowestLaneReplacesTheFirstByteAlone) {
  const std::uint8_t bytes[8] = {'.', '1', '2', '3', '4', '5', '6', '7'};
  const std::uint8_t expected[8] = {'9', '1', '2', '3', '4', '5', '6', '7'};
  EXPECT_EQ(withLowestLane(loadLanes(bytes), '9'), loadLanes(expected));
}

TEST(ByteLanes, FirstSeparatorLaneMatchesThePerByteTestForEveryByteInEveryLane) {
  expectLanewise('1', ' ', isSeparatorByte, firstSeparatorLane);
}

TEST(ByteLanes, DigitValuesJoinInEveryLane) {
  // Each digit value in each lane alone, then mixed runs of every length.
  for (int p = 0; p < 8; ++p) {
    for (std::uint64_t d = 0; d <= 9; ++d) {
      std::uint32_t weight = 1;
      for (int k = p; k < 7; ++k) weight *= 10;
      EXPECT_EQ(eightDigitsValue(d << (8 * p)), d * weight) << "lane " << p;
    }
  }
  const std::uint8_t text[8] = {'9', '0', '7', '1', '9', '9', '2', '8'};
  const std::uint32_t prefixes[9] = {0, 9, 90, 907, 9071, 90719, 907199, 9071992, 90719928};
  for (int count = 1; count <= 8; ++count) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = i < count ? text[i] : static_cast<std::uint8_t>(' ');
    EXPECT_EQ(digitRunValue(loadLanes(bytes), count), prefixes[count]) << count;
    bytes[count < 8 ? count : 7] = count < 8 ? 0x00 : bytes[7];  // a borrowing byte behind the run
    EXPECT_EQ(digitRunValue(loadLanes(bytes), count), prefixes[count]) << count;
  }
  EXPECT_EQ(eightDigitsValue(0x0909090909090909u), 99999999u);
}

TEST(ByteLanes, ShortDigitRunValueMatchesTheLongOne) {
  const std::uint8_t text[8] = {'9', '0', '7', '1', '9', '9', '2', '8'};
  for (int count = 1; count <= 4; ++count) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = i < count ? text[i] : static_cast<std::uint8_t>('x');
    EXPECT_EQ(shortDigitRunValue(loadLanes(bytes), count), digitRunValue(loadLanes(bytes), count))
        << count;
  }
  const std::uint8_t nines[8] = {'9', '9', '9', '9', 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(shortDigitRunValue(loadLanes(nines), 4), 9999u);
}

}  // namespace
}  // namespace numtext
