#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "numtext/extended_real.h"
#include "numtext/parse_number_token.h"
#include "numtext/read_number.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/scripted_platform.h"
#include "textio/text_reader.h"

namespace numtext {
namespace {

using textio::ioResult;
using textio::PlatformCall;

constexpr std::uint64_t kPlusZeroBits = 0;

std::uint64_t bitsOf(const ExtendedReal& value) {
  return std::bit_cast<std::uint64_t>(value.toDouble());
}
std::uint64_t bitsOf(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

// A reader open on an in-memory file with the given bytes.
class ReadNumberTest : public testing::Test {
 protected:
  void SetUp() override { ioResult(); }
  void TearDown() override { ioResult(); }

  void openWith(std::string_view bytes) {
    platform_.setFile("list.O", bytes);
    reader_.open(textio::LineText("list.O"));
    ASSERT_EQ(ioResult(), 0);
  }
  // The next unread byte, looked at without consuming it.
  std::uint8_t nextByte() { return reader_.peekChar(); }

  textio::ScriptedPlatform platform_;
  textio::TextReader reader_{platform_};
};

TEST_F(ReadNumberTest, SkipsEverySeparatorAndLeavesTheEndingByteUnread) {
  openWith(std::string(" \t\r\n\n\f\0\x01\x1F 12.5\r\n", 16));
  EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(12.5));
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(nextByte(), '\r');
  // Only separators up to the end: +0 and no code, on every further call.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
    EXPECT_EQ(ioResult(), 0);
  }
}

TEST_F(ReadNumberTest, ReadsASequenceSpreadOverLines) {
  openWith("1 -2.5\r\n3E2\t.5\n-0\r\n\r\n  7");
  const double expected[] = {1.0, -2.5, 300.0, 0.5, -0.0, 7.0};
  for (double value : expected) {
    EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(value));
    EXPECT_EQ(ioResult(), 0);
  }
  EXPECT_TRUE(reader_.atEnd());
}

TEST_F(ReadNumberTest, EndMarkRightAfterANumberStaysUnread) {
  openWith("12.5\x1A 7\r\n");
  EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(12.5));
  EXPECT_TRUE(reader_.atEnd());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
    EXPECT_EQ(ioResult(), 0);
    EXPECT_TRUE(reader_.atEnd());
  }
}

TEST_F(ReadNumberTest, EmptyFileGivesPlusZeroWithoutCode) {
  openWith("");
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(ReadNumberTest, FailedTokenIsConsumedAndGivesPlusZeroWith106) {
  openWith("1,5 -1E4999 -INF 1.5; 2");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
    EXPECT_EQ(ioResult(), textio::kIoErrorNotANumber);
  }
  EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(2.0));
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(ReadNumberTest, LongRunKeepsItsFirst64BytesAndConsumesTheRest) {
  const std::string ones(kMaxNumberTokenLength, '1');
  // The fault lies beyond the 64th byte, so it is dropped with it; the second
  // run of 200 bytes ends beyond the 128-byte buffer.
  openWith(ones + "x " + "-" + std::string(199, '9') + "\r\n5");
  ExtendedReal expected;
  ASSERT_TRUE(
      parseNumberToken(reinterpret_cast<const std::uint8_t*>(ones.data()), ones.size(), expected));
  EXPECT_TRUE(readNumber(reader_).sameBits(expected));
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(nextByte(), ' ');

  const std::string nines = "-" + std::string(63, '9');
  ASSERT_TRUE(parseNumberToken(reinterpret_cast<const std::uint8_t*>(nines.data()), nines.size(),
                               expected));
  EXPECT_TRUE(readNumber(reader_).sameBits(expected));
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(nextByte(), '\r');
  EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(5.0));
}

TEST_F(ReadNumberTest, PendingCodeMakesItANoOp) {
  openWith("  42 ");
  textio::storeIoError(7);
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), 7);
  // Nothing was consumed: the separators and the number are still there.
  EXPECT_EQ(nextByte(), ' ');
  EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(42.0));
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(ReadNumberTest, ClosedReaderStores104) {
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), textio::kIoErrorReaderNotOpen);
}

TEST_F(ReadNumberTest, RefillFailureWhileSkippingLooksLikeTheEnd) {
  openWith(std::string(textio::kTextBufferSize, ' ') + "7");
  platform_.failCall(PlatformCall::kRead, 2, EIO);
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), EIO);
  // The failed refill is tried again by the next call.
  EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(7.0));
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(ReadNumberTest, RefillFailureWhileCollectingEndsTheToken) {
  // The first token spans the 128-byte boundary: "12" | "34".
  openWith(std::string(textio::kTextBufferSize - 2, ' ') + "1234 5");
  platform_.failCall(PlatformCall::kRead, 2, EIO);
  EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(12.0));
  EXPECT_EQ(ioResult(), EIO);  // the number is returned, the code stays
}

TEST_F(ReadNumberTest, RefillFailureCuttingANonNumberKeepsThePlatformCode) {
  // "1E" | "5": the cut token is no number, but the failed read is what
  // happened, so its code stays pending instead of 106.
  openWith(std::string(textio::kTextBufferSize - 2, ' ') + "1E5");
  platform_.failCall(PlatformCall::kRead, 2, EIO);
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), EIO);
}

TEST_F(ReadNumberTest, ANonNumberAfterAFetchedRefillFailureGives106) {
  // Once the code is fetched, reading goes on behind the cut token: "5x".
  openWith(std::string(textio::kTextBufferSize - 2, ' ') + "1E5x 7");
  platform_.failCall(PlatformCall::kRead, 2, EIO);
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), EIO);
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), textio::kIoErrorNotANumber);
}

}  // namespace
}  // namespace numtext
