/*
 * Checks convertRows from listing text to table bytes on a scripted platform, comparing the
 * written file and the returned code with exact expectations. Except for the guard cases, the
 * tests go through one fixture helper that sets the listing, opens both files, converts, closes
 * the table and reads it back. Read and write failures are scheduled by call number before the
 * conversion starts. The pending I/O code outlives each step, so it is taken at fixed points to
 * keep one step's failure from being counted as another's.
 */
#include "convert_rows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "textio/io_result.h"
#include "textio/scripted_platform.h"

namespace converter {
namespace {

// Each cell is 24 bytes: a blank or minus, one digit, a decimal comma, 14 decimals, E, the
// exponent's sign and four digits, and a semicolon. The byte counts in the write-out tests rest on
// this width.
constexpr const char* kHalf = " 5,00000000000000E-0001;";
constexpr const char* kOneAndHalf = " 1,50000000000000E+0000;";
constexpr const char* kTwoAndHalf = " 2,50000000000000E+0000;";
constexpr const char* kThreeAndHalf = " 3,50000000000000E+0000;";
constexpr const char* kMinusOne = "-1,00000000000000E+0000;";
constexpr const char* kHundred = " 1,00000000000000E+0002;";
constexpr const char* kThousandth = " 1,00000000000000E-0003;";
constexpr const char* kSeven = " 7,00000000000000E+0000;";
constexpr const char* kEight = " 8,00000000000000E+0000;";
constexpr const char* kOne = " 1,00000000000000E+0000;";
constexpr const char* kTwo = " 2,00000000000000E+0000;";

// Rows carry no line end here, because the table gets one only once a row is full; the tests
// append it where they expect it.
const std::string kFirstRow = std::string(kHalf) + kOneAndHalf + kTwoAndHalf + kThreeAndHalf;
const std::string kSecondRow = std::string(kMinusOne) + kHundred + kThousandth + kSeven;

struct Conversion {
  std::string table;     // the table's bytes after it is closed
  std::int16_t code;     // what convertRows returned
  std::int16_t pending;  // the code pending when it returned
};

class ConvertRowsTest : public ::testing::Test {
 protected:
  // Taking the code discards whatever an earlier test left pending, which would otherwise show up
  // in this one.
  void SetUp() override { textio::ioResult(); }
  void TearDown() override { textio::ioResult(); }

  // Converts data (the listing after its header) with the given columnCount.
  Conversion convert(const std::string& data, std::int16_t columnCount) {
    platform.setFile("t.O", data);
    platform.removeFile("t.CSV");  // the table of the case before
    ConverterState state(platform);
    state.input.open(textio::LineText("t.O"));
    state.output.create(textio::LineText("t.CSV"));
    EXPECT_EQ(textio::ioResult(), 0);
    state.columnCount = columnCount;
    Conversion result{};
    result.code = convertRows(state);
    // Taken before the close, which may leave a code of its own; a nonzero value here means
    // convertRows returned without clearing the code.
    result.pending = textio::ioResult();
    state.output.close();
    textio::ioResult();
    result.table = platform.fileBytes("t.CSV");
    return result;
  }

  // GoogleTest builds a new fixture for each test, so scheduled failures and call counts start
  // afresh there, but they carry over between several conversions within one test.
  textio::ScriptedPlatform platform;
};

// Line ends in the listing do not shape the table: the column count alone breaks the rows. A value
// that touches the end of the file is not written, so the 7 without a line end behind it is
// missing and its row stays open. A token that is no number stops the conversion after the cells
// before it.
TEST_F(ConvertRowsTest, WorkedExampleAndItsVariations) {
  const struct {
    const char* name;
    std::string data;
    std::string table;
    std::int16_t code;
  } cases[] = {
      {"two full rows", "0.5 1.5 2.5 3.5\r\n-1 100 1e-3 7\r\n",
       kFirstRow + "\r\n" + kSecondRow + "\r\n", 0},
      {"one value to a line", "0.5\r\n1.5\r\n2.5\r\n3.5\r\n-1\r\n100\r\n1e-3\r\n7\r\n",
       kFirstRow + "\r\n" + kSecondRow + "\r\n", 0},
      {"all on one line", "0.5 1.5 2.5 3.5 -1 100 1e-3 7 ",
       kFirstRow + "\r\n" + kSecondRow + "\r\n", 0},
      {"tabs, blanks and empty lines",
       "\t0.5\t\t1.5   2.5\r\n\r\n\r\n3.5\n-1\x0C"
       "100\r1e-3 7\r\n",
       kFirstRow + "\r\n" + kSecondRow + "\r\n", 0},
      {"no line end after the last value", "0.5 1.5 2.5 3.5\r\n-1 100 1e-3 7",
       kFirstRow + "\r\n" + kMinusOne + kHundred + kThousandth, 0},
      {"an extra value", "0.5 1.5 2.5 3.5\r\n-1 100 1e-3 7 8\r\n",
       kFirstRow + "\r\n" + kSecondRow + "\r\n" + kEight, 0},
      {"a token that is no number", "0.5 1.5 2.5 3.5\r\n-1 1,5 1e-3 7\r\n",
       kFirstRow + "\r\n" + kMinusOne, textio::kIoErrorNotANumber},
  };
  for (const auto& c : cases) {
    const Conversion result = convert(c.data, 4);
    EXPECT_EQ(result.table, c.table) << c.name;
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(result.pending, 0) << c.name;
  }
}

// The 0x1A byte ends the data like the end of the file, and what follows it is ignored. A value
// directly before it is dropped, so "1 2" and the mark leave only the cell of 1, while a blank in
// between saves the 2.
TEST_F(ConvertRowsTest, EndsTheDataAtTheEndMarkOrTheEndOfTheFile) {
  const struct {
    const char* name;
    std::string data;
    std::string table;
  } cases[] = {
      {"nothing", "", ""},
      {"only line ends", "\r\n\r\n\r\n", ""},
      {"exactly one full row", "1 2\r\n", std::string(kOne) + kTwo + "\r\n"},
      {"0x1A after a blank", "1 2 \x1A 7 8\r\n", std::string(kOne) + kTwo + "\r\n"},
      {"0x1A right after a value", "1 2\x1A 7 8\r\n", kOne},
      {"0x1A first",
       "\x1A"
       "1 2\r\n",
       ""},
  };
  for (const auto& c : cases) {
    const Conversion result = convert(c.data, 2);
    EXPECT_EQ(result.table, c.table) << c.name;
    EXPECT_EQ(result.code, 0) << c.name;
  }
}

// The cases sit at the edges of double. 2E-324 is less than half the smallest subnormal and
// becomes 0, and near 2.5E-310 the doubles lie so far apart that the last decimal shows it. The
// dollar sign makes the exponent hexadecimal: $10 is 16.
TEST_F(ConvertRowsTest, WritesEachValueAsItsCell) {
  const struct {
    std::string token;
    std::string cell;
  } cases[] = {
      {"0", " 0,00000000000000E+0000;"},
      {"-0", "-0,00000000000000E+0000;"},
      {"2.5e-310", " 2,50000000000002E-0310;"},
      {"1.797693134862315807E308", " 1,79769313486232E+0308;"},
      {"4.9E-324", " 4,94065645841247E-0324;"},
      {"2E-324", " 0,00000000000000E+0000;"},
      {"-123456.789", "-1,23456789000000E+0005;"},
      {"1E$10", " 1,00000000000000E+0016;"},
  };
  for (const auto& c : cases) {
    // The line end behind the token is needed, since a value that runs into the end of the file
    // would not be written.
    const Conversion result = convert(c.token + "\r\n", 1);
    EXPECT_EQ(result.table, c.cell + "\r\n") << c.token;
  }
}

TEST_F(ConvertRowsTest, ColumnCountOneMakesEveryCellARow) {
  const Conversion result = convert("1 2 7\r\n", 1);
  EXPECT_EQ(result.table, std::string(kOne) + "\r\n" + kTwo + "\r\n" + kSeven + "\r\n");
  EXPECT_EQ(result.table.size(), 3u * 26u);
}

TEST_F(ConvertRowsTest, AValueNoDoubleCanHoldEndsTheData) {
  // The third token lies just above the point where rounding goes past the largest double; the one
  // ending in 807 in the cell test lies just below it.
  const char* const beyond[] = {"1E400", "-1E400", "1.797693134862315808E308", "1E4932"};
  for (const char* token : beyond) {
    const Conversion result = convert(std::string("1 2 7 ") + token + " 8\r\n", 2);
    EXPECT_EQ(result.table, std::string(kOne) + kTwo + "\r\n" + kSeven) << token;
    EXPECT_EQ(result.code, 0) << token;
    EXPECT_EQ(result.pending, 0) << token;
  }
}

TEST_F(ConvertRowsTest, AFailedRefillEndsBeforeTheValueInProgress) {
  // 100 tokens "1 ": the first refill delivers 64 of them, the second fails.
  std::string data;
  for (int i = 0; i < 100; ++i) data += "1 ";
  platform.failCall(textio::PlatformCall::kRead, 2, EIO);
  const Conversion result = convert(data, 4);
  std::string row;
  for (int i = 0; i < 4; ++i) row += kOne;
  std::string table;
  // 64 values of two bytes fill the 128-byte buffer, and at four to a row they make 16 full rows.
  for (int i = 0; i < 16; ++i) table += row + "\r\n";
  EXPECT_EQ(result.table, table);
  EXPECT_EQ(result.code, EIO);
  EXPECT_EQ(result.pending, 0);
}

TEST_F(ConvertRowsTest, AFailedRefillWinsOverAValueBeyondTheDoubles) {
  // The token 1E400 fills the buffer to its 128th byte; the refill behind it
  // fails, so the error test, not the range test, ends the conversion.
  platform.failCall(textio::PlatformCall::kRead, 2, EIO);
  // 123 blanks and the 5 bytes of the token make 128. With the range test first, the code would be
  // 0.
  const Conversion result = convert(std::string(123, ' ') + "1E400", 4);
  EXPECT_EQ(result.code, EIO);
  EXPECT_EQ(result.table, "");
}

TEST_F(ConvertRowsTest, TheEndTestAfterTheEndOfTheFileAsksThePlatformForNothing) {
  // Read 1 delivers the data, read 2 (behind the 2) the end; a read 3 would fail.
  platform.failCall(textio::PlatformCall::kRead, 3, EIO);
  const Conversion result = convert("1 2", 4);
  // The 2 touches the end of the file, so only the 1 becomes a cell.
  EXPECT_EQ(result.table, kOne);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.pending, 0);
  EXPECT_EQ(platform.callCount(textio::PlatformCall::kRead), 2);
}

// 20 cells of 24 bytes: the first write-out hands 128 bytes.
std::string twentyOnes() {
  std::string data;
  for (int i = 0; i < 20; ++i) data += "1 ";
  return data;
}

TEST_F(ConvertRowsTest, AFailedWriteOutEndsTheConversion) {
  platform.failCall(textio::PlatformCall::kWrite, 1, ENOSPC);
  const Conversion result = convert(twentyOnes(), 20);
  EXPECT_EQ(result.code, ENOSPC);
  EXPECT_EQ(result.pending, 0);
  EXPECT_EQ(result.table, "");  // nothing after the failed write-out reaches the file
}

TEST_F(ConvertRowsTest, AFailedWriteOutInALineEndEndsTheConversion) {
  // One value a row, 26 bytes each: the 13th write-out falls in the 64th
  // row's line end, 126 bytes into the buffer.
  std::string data;
  // 70 values leave some to convert after the 64th row, so the failure ends the run, not the end
  // of the data.
  for (int i = 0; i < 70; ++i) data += "1 ";
  platform.failCall(textio::PlatformCall::kWrite, 13, ENOSPC);
  const Conversion result = convert(data, 1);
  EXPECT_EQ(result.code, ENOSPC);
  EXPECT_EQ(result.pending, 0);
  std::string rows;
  for (int i = 0; i < 64; ++i) rows += std::string(kOne) + "\r\n";
  // 63 rows and the 64th cell make 1662 bytes, 126 past the 12 write-outs (1536 bytes) that
  // succeeded; the line end fills the 13th, which is lost whole.
  EXPECT_EQ(result.table, rows.substr(0, 12 * 128));
}

TEST_F(ConvertRowsTest, AGuardThatFailsBeforeTheFirstValueEndsWithItsCode) {
  struct Case {
    const char* name;
    bool openInput;
    std::int16_t pendingBefore;
    std::int16_t code;
  };
  const Case cases[] = {
      {"a code pending", true, textio::kIoErrorShortWrite, textio::kIoErrorShortWrite},
      {"a reader not open", false, 0, textio::kIoErrorReaderNotOpen},
  };
  for (const Case& c : cases) {
    platform.setFile("t.O", "1 2 3 ");
    platform.removeFile("t.CSV");
    ConverterState state(platform);
    if (c.openInput) state.input.open(textio::LineText("t.O"));
    state.output.create(textio::LineText("t.CSV"));
    ASSERT_EQ(textio::ioResult(), 0) << c.name;
    state.columnCount = 3;
    // Stored only after the check above, because ioResult would take the code away before
    // convertRows could see it.
    if (c.pendingBefore != 0) textio::storeIoError(c.pendingBefore);
    EXPECT_EQ(convertRows(state), c.code) << c.name;
    EXPECT_EQ(textio::ioResult(), 0) << c.name;
    state.output.close();
    textio::ioResult();
    EXPECT_EQ(platform.fileBytes("t.CSV"), "") << c.name;
  }
}

TEST_F(ConvertRowsTest, AShortWriteOutEndsTheConversionWithAPrefix) {
  platform.shortenWrite(1, 100);
  const Conversion result = convert(twentyOnes(), 20);
  EXPECT_EQ(result.code, textio::kIoErrorShortWrite);
  std::string allCells;
  for (int i = 0; i < 20; ++i) allCells += kOne;
  // The first 100 bytes are four whole cells (96 bytes) and 4 bytes of the fifth; the other 28 of
  // the write-out are not sent again.
  EXPECT_EQ(result.table, allCells.substr(0, 100));
}

}  // namespace
}  // namespace converter
