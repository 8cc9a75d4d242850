#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "numtext/extended_real.h"
#include "numtext/format_scientific.h"
#include "numtext/read_number.h"
#include "numtext_test_support.h"
#include "textio/block_platform.h"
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
std::uint64_t bitsOf(const NumberRead& read) {
  return bitsOf(read.value());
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
  // A reader whose first token starts two bytes before the end of the
  // first 128-byte delivery, with tail from there on; the second read (the
  // refill inside the token) fails with EIO.
  void openWithSecondReadFailingInside(std::string_view tail) {
    openWith(std::string(textio::kTextBufferSize - 2, ' ') + std::string(tail));
    platform_.failCall(PlatformCall::kRead, 2, EIO);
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
  // A byte from 80h up inside a token is a token byte, never a separator.
  openWith(
      "12\xB0"
      "34 1,5 -1E4999 -INF 1.5; 2");
  for (int i = 0; i < 5; ++i) {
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
  EXPECT_TRUE(readNumber(reader_).value().sameBits(expected));
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(nextByte(), ' ');

  std::string nines(64, '9');
  nines[0] = '-';
  ASSERT_TRUE(parseNumberToken(reinterpret_cast<const std::uint8_t*>(nines.data()), nines.size(),
                               expected));
  EXPECT_TRUE(readNumber(reader_).value().sameBits(expected));
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(nextByte(), '\r');
  EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(5.0));
}

// A run far longer than a token, scanned in place inside one 128 KiB block
// of the block layer and through the reader's own buffer alike: the value of
// its first 64 bytes, then the next token.
TEST(ReadNumberLongRun, GivesTheValueOfItsFirst64Bytes) {
  // Built by append: a literal + std::string trips a false overlap warning
  // of mingw-w64's g++, which the warnings-as-errors builds make an error.
  const std::string cases[] = {
      std::string(300, '0').append("1.5"),   // leading zeros: the kept bytes read 0
      std::string("1").append(69999, '0'),   // 10^63 from a 70 000-digit run
      std::string("-.").append(70000, '9'),  // fraction digits, negative
      std::string(299, '3').append("E5"),    // its exponent beyond the kept bytes
      std::string(70000, '1').append("x"),   // its fault beyond them too
  };
  for (const std::string& token : cases) {
    SCOPED_TRACE(token.substr(0, 8) + "... of " + std::to_string(token.size()) + " bytes");
    ExtendedReal expected;
    ASSERT_TRUE(parseNumberToken(reinterpret_cast<const std::uint8_t*>(token.data()),
                                 kMaxNumberTokenLength, expected));
    const std::string text = std::string("  ").append(token).append("\r\n5\r\n");
    textio::ScriptedPlatform inner;
    inner.setFile("list.O", text);
    textio::BlockPlatform blocks(inner);
    for (textio::Platform* platform :
         {static_cast<textio::Platform*>(&inner), static_cast<textio::Platform*>(&blocks)}) {
      textio::TextReader reader(*platform);
      reader.open(textio::LineText("list.O"));
      ASSERT_EQ(ioResult(), 0);
      EXPECT_TRUE(readNumber(reader).value().sameBits(expected));
      EXPECT_EQ(ioResult(), 0);
      EXPECT_EQ(bitsOf(readNumber(reader)), bitsOf(5.0));
      EXPECT_EQ(ioResult(), 0);
    }
  }
}

// What readNumber must yield for one token of a listing, and the byte it
// must leave unread, from a byte-by-byte reading of the token rules.
struct ExpectedRead {
  std::uint64_t bits;  // of the value rounded to a double
  std::int16_t code;
  std::uint8_t next;
};

std::vector<ExpectedRead> expectedReads(const std::string& text) {
  std::vector<ExpectedRead> reads;
  std::size_t i = 0;
  auto byteAt = [&text](std::size_t k) {
    return k < text.size() ? static_cast<std::uint8_t>(text[k]) : textio::kEofMark;
  };
  for (;;) {
    while (byteAt(i) <= 0x20 && byteAt(i) != textio::kEofMark) ++i;
    if (byteAt(i) == textio::kEofMark) return reads;
    const std::size_t start = i;
    while (byteAt(i) > 0x20) ++i;
    const std::size_t kept = i - start < kMaxNumberTokenLength ? i - start : kMaxNumberTokenLength;
    ExtendedReal value;
    const bool ok =
        parseNumberToken(reinterpret_cast<const std::uint8_t*>(text.data() + start), kept, value);
    reads.push_back({ok ? bitsOf(value) : kPlusZeroBits,
                     ok ? std::int16_t{0} : textio::kIoErrorNotANumber, byteAt(i)});
  }
}

TEST_F(ReadNumberTest, EveryDeliverySizeGivesTheTokensOfTheByteRules) {
  // Tokens of 1 to 17 bytes around the eight-byte steps of the scan, runs of
  // separators, a 70-byte token whose tail is dropped, tokens that are no
  // number (also ones that start as one), and a last token ended by the end
  // mark with text behind it.
  std::string text = "\r\n 1 -2.5\t\t12345678 1234567.8e1\f123456789\n\n.25E-3  12abc 3.5E2;  ";
  constexpr char kControlBytes[] = "\0\x01 -1.234567890123456E+0300 x1 7e";
  text += std::string(kControlBytes, sizeof kControlBytes - 1);
  text += ' ';
  text.append(70, '3');
  text += "\r\n1234567.E-12345678\r\n";
  for (std::size_t i = 0; i < 12; ++i) {
    text += std::to_string(i * 7919) + ".0" + std::string(1 + i % 4, ' ');
  }
  text += " 12.5\x1A 99\r\n";
  const std::vector<ExpectedRead> expected = expectedReads(text);
  ASSERT_EQ(expected.size(), 26u);
  for (std::size_t limit = 1; limit <= textio::kTextBufferSize; ++limit) {
    openWith(text);
    platform_.limitReads(limit);
    for (const ExpectedRead& read : expected) {
      EXPECT_EQ(bitsOf(readNumber(reader_)), read.bits) << "deliveries of " << limit;
      EXPECT_EQ(ioResult(), read.code) << "deliveries of " << limit;
      EXPECT_EQ(nextByte(), read.next) << "deliveries of " << limit;
    }
    EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
    EXPECT_EQ(ioResult(), 0);
    EXPECT_TRUE(reader_.atEnd());
  }
}

TEST_F(ReadNumberTest, AValueBeyondTheRangeGives106WhereverTheBufferEndCutsIt) {
  // From 0 to all of the token's bytes in front of the first delivery's
  // end: read where it stands, cut behind a whole number or inside its
  // exponent mark, or ended by the refilled bytes.
  const std::string token = "2E4932";
  for (std::size_t before = 0; before <= token.size(); ++before) {
    SCOPED_TRACE(testing::Message() << before << " bytes in front of the refill");
    openWith(std::string(textio::kTextBufferSize - before, ' ') + token + " 5");
    EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
    EXPECT_EQ(ioResult(), textio::kIoErrorNotANumber);
    EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(5.0));
    EXPECT_EQ(ioResult(), 0);
  }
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
  openWithSecondReadFailingInside("1234 5");
  EXPECT_EQ(bitsOf(readNumber(reader_)), bitsOf(12.0));
  EXPECT_EQ(ioResult(), EIO);  // the number is returned, the code stays
}

TEST_F(ReadNumberTest, RefillFailureCuttingANonNumberKeepsThePlatformCode) {
  // "1E" | "5": the cut token is no number, but the failed read is what
  // happened, so its code stays pending instead of 106.
  openWithSecondReadFailingInside("1E5");
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), EIO);
}

TEST_F(ReadNumberTest, ANonNumberAfterAFetchedRefillFailureGives106) {
  // Once the code is fetched, reading goes on behind the cut token: "5x".
  openWithSecondReadFailingInside("1E5x 7");
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), EIO);
  EXPECT_EQ(bitsOf(readNumber(reader_)), kPlusZeroBits);
  EXPECT_EQ(ioResult(), textio::kIoErrorNotANumber);
}

// A random listing body: numbers of 1 to 40 digits with and without points
// and exponents, tokens that are no number, tokens longer than 64 bytes,
// runs of separators, and now and then a 0x1A byte.
std::string randomBody(std::mt19937_64& random, std::size_t tokens) {
  static constexpr std::string_view kSeparators = " \t\r\n\x01 ";
  std::string text;
  // A random count below n, in the width of a size on every target.
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto digits = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  };
  for (std::size_t t = 0; t < tokens; ++t) {
    const unsigned kind = static_cast<unsigned>(random() % 16);
    if (kind == 0) {
      text += "1.5x";  // no number
    } else if (kind == 1) {
      digits(60 + below(20));  // longer than 64 bytes
    } else {
      if (random() % 2 == 0) text += '-';
      digits(1 + below(20));
      if (random() % 2 == 0) {
        text += '.';
        digits(below(20));
      }
      if (random() % 2 == 0) {
        text += random() % 2 == 0 ? "E-" : "e+";
        digits(1 + below(3));
      }
    }
    const std::size_t separators = 1 + below(random() % 8 == 0 ? 200 : 3);
    for (std::size_t i = 0; i < separators; ++i) text += kSeparators[below(kSeparators.size())];
  }
  if (random() % 4 == 0) text += "\x1A 1.0 ";
  return text;
}

// What a run of readNumber gives until the end or a code: per value its bits
// and code; the run stops at the end or at a failure.
std::vector<std::uint64_t> readAll(textio::Platform& platform) {
  textio::TextReader reader(platform);
  reader.open(textio::LineText("list.O"));
  std::vector<std::uint64_t> seen{static_cast<std::uint64_t>(ioResult())};
  for (;;) {
    const NumberRead read = readNumber(reader);
    seen.push_back(bitsOf(read));
    const bool pending = textio::pendingIoError != 0;
    const bool atEnd = reader.atEnd();
    // Where the reading says so, the end test is false and no code pends.
    EXPECT_TRUE(read.lookMayEnd() || (!pending && !atEnd));
    const std::int16_t code = ioResult();
    seen.push_back(static_cast<std::uint64_t>(code));
    if (code != 0 && code != textio::kIoErrorNotANumber) break;
    if (atEnd) break;
  }
  return seen;
}

// Over the block layer the reader scans the bytes where they stand in its
// blocks and consumes those of the next refills in place; straight over the
// platform it reads each refill into its own buffer. Both give the same
// values, codes and end, whatever the block size, so tokens and separator
// runs cut by refills and by block ends alike.
TEST(ReadNumberInPlace, GivesWhatTheOwnBufferGivesForEveryBlockSize) {
  std::mt19937_64 random(0x5EED0020);
  for (int round = 0; round < 40; ++round) {
    const std::string body = randomBody(random, 300);
    textio::ScriptedPlatform direct;
    direct.setFile("list.O", body);
    const std::vector<std::uint64_t> expected = readAll(direct);
    for (const std::size_t blockSize : {1u, 7u, 64u, 127u, 128u, 129u, 300u, 4096u}) {
      textio::ScriptedPlatform inner;
      inner.setFile("list.O", body);
      textio::BlockPlatform blocks(inner, blockSize);
      ASSERT_EQ(readAll(blocks), expected) << "round " << round << ", blocks of " << blockSize;
    }
  }
}

// The cell text of a read by its kind: the text of its digits, or
// formatScientific of its double.
std::string cellOf(const NumberRead& read) {
  textio::LineText text;
  if (read.kind() == NumberRead::Kind::kShortDecimal) {
    formatShortDecimalCell(read.shortDecimal(), text);
  } else {
    formatScientific(read.value().toDouble(), 23, text);
  }
  return std::string(text.view());
}

// Runs check on a reader open on body over the block layer, for blocks of
// 1, 128 and 4096 bytes, so that tokens are cut by refills and block ends.
template <typename Check>
void forEachBlockedReader(const std::string& body, int round, Check check) {
  for (const std::size_t blockSize : {1u, 128u, 4096u}) {
    SCOPED_TRACE(testing::Message() << "round " << round << ", blocks of " << blockSize);
    textio::ScriptedPlatform inner;
    inner.setFile("list.O", body);
    textio::BlockPlatform blocks(inner, blockSize);
    textio::TextReader reader(blocks);
    reader.open(textio::LineText("list.O"));
    ASSERT_EQ(ioResult(), 0);
    check(reader);
  }
}

// A number's ShortDecimal gives the cell that the formatted double of its
// token gives, and value() the token's value in either kind; codes and ends
// are those of the byte rules, over tokens cut by refills and block ends
// as well.
TEST(ReadNumberShortDecimal, GivesTheCellsValuesAndCodesOfTheByteRules) {
  std::mt19937_64 random(0x5EED0021);
  int shown = 0;
  for (int round = 0; round < 40; ++round) {
    const std::string body = randomBody(random, 300);
    const std::vector<ExpectedRead> expected = expectedReads(body);
    forEachBlockedReader(body, round, [&](textio::TextReader& reader) {
      for (const ExpectedRead& want : expected) {
        const NumberRead read = readNumber(reader);
        if (read.kind() == NumberRead::Kind::kShortDecimal) ++shown;
        textio::LineText text;
        formatScientific(std::bit_cast<double>(want.bits), 23, text);
        ASSERT_EQ(cellOf(read), text.view());
        ASSERT_EQ(bitsOf(read), want.bits);
        ASSERT_EQ(ioResult(), want.code);
      }
      EXPECT_EQ(bitsOf(readNumber(reader)), kPlusZeroBits);
      EXPECT_EQ(ioResult(), 0);
      EXPECT_TRUE(reader.atEnd());
    });
  }
  EXPECT_GT(shown, 1000);
}

// The cell-writing readNumber gives, for every token, the cell of the
// formatted double of the token: written by the reading (kCellWritten) for
// the numbers whose text gives it, from the other kinds otherwise, where the
// cell's bytes are left as they were. Codes and ends are those of the byte
// rules, over tokens cut by refills and block ends as well. The listing has
// the random tokens and each form at the edges of those the reading writes.
TEST(ReadNumberCells, GiveTheCellOfTheFormattedDoubleOfEveryToken) {
  static constexpr std::string_view kEdges =
      "1 -9 +7 12345678 -87654321 123456789 0 07 -0 1. -1.E5 1.e-7 -1.5e-7 +2.25E+10 "
      "9.999999E99 -9.999999e-99 1.5E100 1.5E-100 1.1234567E2 1.123456 1.1234567 0.5 "
      "00.5E3 5.040684e-22 1.5E 1.5E+ 1.5x 12x 1.5E+3x 1.5E$10 -1.0E-0 1.0e00 1.0E+05 ";
  std::mt19937_64 random(0x5EED0022);
  int written = 0;
  for (int round = 0; round < 40; ++round) {
    const std::string body = std::string(kEdges) + randomBody(random, 300);
    const std::vector<ExpectedRead> expected = expectedReads(body);
    forEachBlockedReader(body, round, [&](textio::TextReader& reader) {
      for (const ExpectedRead& want : expected) {
        static constexpr std::string_view kUntouched = "#######################$$";
        char cell[25];
        kUntouched.copy(cell, sizeof cell);
        const NumberRead read = readNumber(reader, cell, '.');
        textio::LineText text;
        formatScientific(std::bit_cast<double>(want.bits), 23, text);
        if (read.kind() == NumberRead::Kind::kCellWritten) {
          ++written;
          ASSERT_EQ(std::string_view(cell, 23), text.view());
        } else {
          ASSERT_EQ(std::string_view(cell, sizeof cell), kUntouched);
          ASSERT_EQ(cellOf(read), text.view());
          ASSERT_EQ(bitsOf(read), want.bits);
        }
        ASSERT_EQ(ioResult(), want.code);
      }
      char cell[25];
      EXPECT_EQ(bitsOf(readNumber(reader, cell, '.')), kPlusZeroBits);
      EXPECT_EQ(ioResult(), 0);
      EXPECT_TRUE(reader.atEnd());
    });
  }
  EXPECT_GT(written, 1000);
}

// Numbers of 16 to 18 digits get the cell of their formatted double, among
// them those whose last three of 18 digits lie at the edges of the ones
// whose digits decide the cell (380 and below, 620 and above), near a carry
// off the front, with leading zeros and with exponents at and beyond the
// limit of 200; all the digits' placings of the point. Deciding every such
// number by its digits, or those within 40 of the half unit, fails here.
TEST(ReadNumberCells, LongDigitsGiveTheCellOfTheirFormattedDouble) {
  std::mt19937_64 random(0x5EED0023);
  std::string body;
  // A random count below n, in the width of a size on every target.
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int n = 0; n < 20000; ++n) {
    const std::size_t count = 16 + below(3);
    const std::size_t appended = 18 - count;  // zeros behind the digits in the 18
    // The last three of the 18 digits near 380, 500 or 620 (or anywhere).
    const std::size_t centre = std::array<std::size_t, 4>{380, 500, 620, 0}[below(4)];
    const std::string last = std::to_string(1000 + (centre + 960 + below(81)) % 1000);
    const bool nines = below(16) == 0;  // all nines but the last: a carry off the front
    std::string digits = below(16) == 0 ? "0" : "";  // a leading zero
    digits += nines ? '9' : static_cast<char>('1' + below(9));
    while (digits.size() + 3 - appended < count + (digits[0] == '0' ? 1 : 0)) {
      digits += nines ? '9' : static_cast<char>('0' + below(10));
    }
    digits.append(last, 1, 3 - appended);
    const std::size_t point = below(digits.size() + 1);
    std::string token = below(2) == 0 ? "-" : "";
    for (std::size_t i = 0; i <= digits.size(); ++i) {
      if (i == point) token += '.';
      if (i < digits.size()) token += digits[i];
    }
    body += token + "E" + std::to_string(static_cast<int>(below(440)) - 220) + " ";
  }
  textio::ScriptedPlatform withCells;
  withCells.setFile("list.O", body);
  textio::ScriptedPlatform withValues;
  withValues.setFile("list.O", body);
  textio::TextReader cells(withCells);
  textio::TextReader values(withValues);
  cells.open(textio::LineText("list.O"));
  values.open(textio::LineText("list.O"));
  ASSERT_EQ(ioResult(), 0);
  int written = 0;
  for (int n = 0; n < 20000; ++n) {
    char cell[25];
    const NumberRead read = readNumber(cells, cell, '.');
    ASSERT_EQ(ioResult(), 0);
    const NumberRead value = readNumber(values);
    ASSERT_EQ(ioResult(), 0);
    textio::LineText text;
    formatScientific(value.value().toDouble(), 23, text);
    if (read.kind() == NumberRead::Kind::kCellWritten) {
      ++written;
      ASSERT_EQ(std::string_view(cell, 23), text.view()) << "token " << n;
    } else {
      ASSERT_EQ(cellOf(read), text.view()) << "token " << n;
    }
  }
  EXPECT_GT(written, 5000);
}

}  // namespace
}  // namespace numtext
