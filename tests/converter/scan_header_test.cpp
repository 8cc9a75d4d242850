#include "scan_header.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "textio/io_result.h"
#include "textio/scripted_platform.h"

namespace converter {
namespace {

// The lines joined, each followed by CR LF.
std::string listingOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct ScanOutcome {
  bool dataFound;  // what scanHeader returned
  std::int16_t columnCount;
  std::string nextLine;  // the first line after the header
  std::int16_t pending;  // the code pending when the scan returned
};

class ScanHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override { textio::ioResult(); }
  void TearDown() override { textio::ioResult(); }

  ScanOutcome scan(const std::string& listing) {
    platform.setFile("t.O", listing);
    ConverterState state(platform);
    state.input.open(textio::LineText("t.O"));
    EXPECT_EQ(textio::ioResult(), 0);
    const bool dataFound = scanHeader(state);
    ScanOutcome outcome{dataFound, state.columnCount, "", textio::ioResult()};
    state.input.readLine(state.lineBuffer);
    outcome.nextLine = std::string(state.lineBuffer.view());
    return outcome;
  }

  textio::ScriptedPlatform platform;
};

TEST_F(ScanHeaderTest, WorkedExampleGivesFourColumns) {
  const ScanOutcome outcome =
      scan(listingOf({"results of run 12", "X ... columns", "first", "second", "third", "", "notes",
                      "   X   first   second   third", "0.5 1.5 2.5 3.5", "-1 100 1e-3 7"}));
  EXPECT_TRUE(outcome.dataFound);
  EXPECT_EQ(outcome.columnCount, 4);
  EXPECT_EQ(outcome.nextLine, "0.5 1.5 2.5 3.5");
  EXPECT_EQ(outcome.pending, 0);
}

// A block of columnCount - 1 lines, the header marker, then five numbered
// lines and "data": the first line left shows how many lines were skipped.
TEST_F(ScanHeaderTest, SkipsExtraLinesByColumnCount) {
  const struct {
    int columnCount;
    std::string nextLine;
  } cases[] = {{1, "e1"},  {2, "e1"},    {5, "e1"},   {6, "e2"},  {9, "e2"},
               {10, "e3"}, {13, "e3"},   {14, "e4"},  {17, "e4"}, {18, "e5"},
               {21, "e5"}, {22, "data"}, {40, "data"}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = {"X ..."};
    for (int i = 1; i < c.columnCount; ++i) lines.push_back("column " + std::to_string(i));
    lines.insert(lines.end(), {"", "X", "e1", "e2", "e3", "e4", "e5", "data"});
    const ScanOutcome outcome = scan(listingOf(lines));
    EXPECT_EQ(outcome.columnCount, c.columnCount);
    EXPECT_EQ(outcome.nextLine, c.nextLine) << "columnCount " << c.columnCount;
  }
}

// The first line decides phase 1 when it holds the count marker: then the
// block is {"a", ""} (2 columns) and the later "X ..." line ends phase 3.
// Otherwise the later "X ..." line starts a block of 4 lines.
TEST_F(ScanHeaderTest, RecognisesOnlyTheExactCountMarker) {
  const struct {
    std::string firstLine;
    bool isMarker;
  } cases[] = {{"X ...", true},  {"X ....", true},  {"see X ... below", true}, {"X...", false},
               {"x ...", false}, {"X  ...", false}, {"X ..", false},           {" X .. .", false}};
  for (const auto& c : cases) {
    const ScanOutcome outcome =
        scan(listingOf({c.firstLine, "a", "", "X ...", "b", "c", "d", "", "X", "next"}));
    EXPECT_EQ(outcome.columnCount, c.isMarker ? 2 : 4) << "\"" << c.firstLine << "\"";
    EXPECT_EQ(outcome.nextLine, c.isMarker ? "b" : "next") << "\"" << c.firstLine << "\"";
  }
}

TEST_F(ScanHeaderTest, HandlesBlockAndMarkerLayouts) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::int16_t columnCount;
    std::string nextLine;
  } cases[] = {
      {"a line of one blank is counted", {"X ...", " ", "", "X", "1"}, 2, "1"},
      {"a line of tabs is counted", {"X ...", "\t\t", "", "X", "1"}, 2, "1"},
      {"no block lines", {"X ...", "", "X", "1"}, 1, "1"},
      {"second count marker is counted in the block",
       {"X ...", "X ... again", "", "X", "1"},
       2,
       "1"},
      {"second count marker ends phase 3", {"X ...", "a", "", "X ... again", "1"}, 2, "1"},
      {"header marker right after the empty line", {"X ...", "a", "", "X", "1"}, 2, "1"},
      {"small x does not end phase 3", {"X ...", "a", "", "x", "x", "hdr X", "1"}, 2, "1"},
      {"lines without X before the header marker",
       {"pre", "", "X ...", "a", "", "n1", "", "X", "1"},
       2,
       "1"},
  };
  for (const auto& c : cases) {
    const ScanOutcome outcome = scan(listingOf(c.lines));
    EXPECT_EQ(outcome.columnCount, c.columnCount) << c.name;
    EXPECT_EQ(outcome.nextLine, c.nextLine) << c.name;
  }
}

TEST_F(ScanHeaderTest, SeesOnlyTheFirst255CharactersOfALine) {
  // "X ..." at position 260 is cut off; were it seen, the block would start
  // with the "X ..." line and give 4 columns.
  const std::string longLine = std::string(259, 'a') + "X ... and more";
  const ScanOutcome outcome = scan(listingOf({longLine, "X ...", "a", "b", "", "X", "next"}));
  EXPECT_EQ(outcome.columnCount, 3);
  EXPECT_EQ(outcome.nextLine, "next");
}

// Phase 1 or phase 3 at the end of the input: no data section (0 columns
// here). A header-marker line that is the last line still has one.
TEST_F(ScanHeaderTest, EndsAtTheEndOfTheInput) {
  const struct {
    const char* name;
    std::string listing;
    std::int16_t columnCount;
  } cases[] = {
      {"empty listing", "", 0},
      {"no count marker", listingOf({"a", "b", "X"}), 0},
      {"lines ended by LF alone", "X ...\na\n\nX\n1\n", 0},
      {"input ends inside the block", listingOf({"X ...", "a", "b"}), 0},
      {"input ends inside the block without a line end", "X ...\r\na", 0},
      {"no header marker", listingOf({"X ...", "a", "", "b", "c"}), 0},
      {"header marker is the last line",
       listingOf({"X ...", "1", "2", "3", "4", "5", "6", "", "X"}), 7},
      {"header marker without a line end", "X ...\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\r\nX", 7},
      {"0x1A ends the input", "X ...\r\na\r\n\r\nno marker\x1AX\r\n1\r\n", 0},
  };
  for (const auto& c : cases) {
    const ScanOutcome outcome = scan(c.listing);
    EXPECT_EQ(outcome.dataFound, c.columnCount != 0) << c.name;
    if (outcome.dataFound) {
      EXPECT_EQ(outcome.columnCount, c.columnCount) << c.name;
    }
    EXPECT_EQ(outcome.nextLine, "") << c.name;
    EXPECT_EQ(outcome.pending, 0) << c.name;
  }
}

TEST_F(ScanHeaderTest, CapsTheColumnCountAndStillReadsTheWholeBlock) {
  std::vector<std::string> lines = {"X ..."};
  lines.insert(lines.end(), 40000, "c");
  lines.insert(lines.end(), {"", "X", "e1", "e2", "e3", "e4", "e5", "data"});
  const ScanOutcome outcome = scan(listingOf(lines));
  EXPECT_EQ(outcome.columnCount, 32767);
  EXPECT_EQ(outcome.nextLine, "data");
}

TEST_F(ScanHeaderTest, EndsWhenAReadFailsAndLeavesTheCodePending) {
  // The listing is longer than one 128-byte buffer; the failing refill hits
  // phase 1 (before the count marker) or phase 3 (before the header marker).
  const std::string filler(60, 'f');
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"phase 1", {filler, filler, filler, "X ...", "a", "", "X", "1"}},
      {"phase 3", {"X ...", "a", "", filler, filler, filler, "X", "1"}},
  };
  for (const auto& c : cases) {
    textio::ScriptedPlatform failing;
    failing.setFile("t.O", listingOf(c.lines));
    failing.failCallsFrom(textio::PlatformCall::kRead, 2, EIO);
    ConverterState state(failing);
    state.input.open(textio::LineText("t.O"));
    // Returns although no marker can be found any more.
    EXPECT_FALSE(scanHeader(state)) << c.name;
    EXPECT_EQ(textio::ioResult(), EIO) << c.name;
  }
}

}  // namespace
}  // namespace converter
