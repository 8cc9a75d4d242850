#include "converter/run_converter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/run_harness.h"
#include "converter_state.h"
#include "textio/io_result.h"
#include "textio/scripted_platform.h"

#ifndef _WIN32
#include <unistd.h>

#include "posix_platform.h"
#include "temporary_folder.h"
#endif

namespace converter {
namespace {

// The worked example: four columns, two rows.
const std::string kListing =
    "results of run 12\r\nX ... columns\r\nfirst\r\nsecond\r\nthird\r\n\r\nnotes\r\n"
    "   X   first   second   third\r\n0.5 1.5 2.5 3.5\r\n-1 100 1e-3 7\r\n";
const std::string kTable =
    " 5,00000000000000E-0001; 1,50000000000000E+0000; 2,50000000000000E+0000; "
    "3,50000000000000E+0000;\r\n"
    "-1,00000000000000E+0000; 1,00000000000000E+0002; 1,00000000000000E-0003; "
    "7,00000000000000E+0000;\r\n";
const std::string kListingHeader = "X ...\r\n\r\nX\r\n";  // one column

class RunConverterTest : public ::testing::Test {
 protected:
  void SetUp() override { textio::ioResult(); }
  void TearDown() override { textio::ioResult(); }

  // One run with the given program arguments; the console is closed after
  // it, as the program entry does at every exit.
  int run(std::vector<std::string> arguments) {
    platform.setArguments(std::move(arguments));
    return runAsTheEntryDoes(platform);
  }

  std::string standardOutput() const { return platform.standardOutputBytes(); }

  textio::ScriptedPlatform platform;
};

TEST_F(RunConverterTest, ConvertsTheListingAndNamesTheTable) {
  platform.setFile("data.O", kListing);
  platform.setFile("data.CSV", "old table");
  EXPECT_EQ(run({"data"}), kExitDone);
  EXPECT_EQ(platform.fileBytes("data.CSV"), kTable);
  EXPECT_EQ(standardOutput(), "data.CSV\r\n");
  EXPECT_EQ(platform.fileBytes("data.O"), kListing);
}

TEST_F(RunConverterTest, TakesTheFirstWordAsTheBaseName) {
  const struct {
    std::vector<std::string> arguments;
    std::string inputName;
    std::string outputName;
  } cases[] = {
      {{"  data  more words"}, "data.O", "data.CSV"},
      {{"data", "more"}, "data.O", "data.CSV"},
      {{"data\tmore"}, "data.O", "data.CSV"},
      {{"\"my", "file\""}, "\"my.O", "\"my.CSV"},
      {{"data.txt"}, "data.txt.O", "data.txt.CSV"},
      {{"dir/data."}, "dir/data..O", "dir/data..CSV"},
  };
  for (const auto& c : cases) {
    platform.setFile(c.inputName, kListing);
    EXPECT_EQ(run(c.arguments), kExitDone) << c.inputName;
    EXPECT_EQ(platform.namesOpened().back(), c.inputName);
    EXPECT_EQ(platform.namesCreated().back(), c.outputName);
    EXPECT_EQ(platform.fileBytes(c.outputName), kTable) << c.outputName;
  }
}

TEST_F(RunConverterTest, WithoutAWordTouchesNothing) {
  const std::vector<std::string> noWord[] = {{}, {""}, {" \t ", "\t"}};
  for (const auto& arguments : noWord) {
    EXPECT_EQ(run(arguments), kExitNoArgument);
  }
  EXPECT_TRUE(platform.namesOpened().empty());
  EXPECT_TRUE(platform.namesCreated().empty());
  EXPECT_EQ(standardOutput(), "");
}

TEST_F(RunConverterTest, AMissingListingLeavesAnExistingTableAlone) {
  platform.setFile("data.CSV", "old table");
  EXPECT_EQ(run({"data"}), kExitInputNotOpened);
  EXPECT_TRUE(platform.namesCreated().empty());
  EXPECT_EQ(platform.fileBytes("data.CSV"), "old table");
  EXPECT_EQ(standardOutput(), "");
}

TEST_F(RunConverterTest, RefusesABaseNameOfMoreThan75Characters) {
  const std::string base76(76, 'b');
  platform.setFile(base76 + ".O", kListing);
  EXPECT_EQ(run({base76}), kExitInputNotOpened);
  EXPECT_TRUE(platform.namesOpened().empty());
  EXPECT_TRUE(platform.namesCreated().empty());
  EXPECT_EQ(standardOutput(), "");

  const std::string base75(75, 'b');
  platform.setFile(base75 + ".O", kListing);
  EXPECT_EQ(run({base75}), kExitDone);
  EXPECT_EQ(platform.namesCreated().back(), base75 + ".CSV");  // 79 characters, whole
  EXPECT_EQ(platform.fileBytes(base75 + ".CSV"), kTable);
  EXPECT_EQ(standardOutput(), base75 + ".CSV\r\n");
}

TEST_F(RunConverterTest, NeverEmptiesTheListingThroughALinkedTable) {
  platform.setFile("data.O", kListing);
  platform.addLink("data.CSV", "data.O");
  EXPECT_EQ(run({"data"}), kExitInputNotOpened);
  EXPECT_EQ(platform.callCount(textio::PlatformCall::kEmpty), 0);
  EXPECT_EQ(platform.fileBytes("data.O"), kListing);
  EXPECT_EQ(standardOutput(), "");
}

TEST_F(RunConverterTest, ATableHeldByAnotherRunOrThatCannotBeEmptiedIsLeftAsItWas) {
  const struct {
    const char* what;
    textio::PlatformCall call;
    int number;
  } cases[] = {
      {"held by another run", textio::PlatformCall::kLock, EAGAIN},
      {"not emptied", textio::PlatformCall::kEmpty, EPERM},
  };
  for (const auto& c : cases) {
    textio::ScriptedPlatform own;
    own.setFile("data.O", kListing);
    own.setFile("data.CSV", "old table");
    own.failCall(c.call, 1, c.number);
    const RunOutcome outcome = runOnBase(own, "data");
    EXPECT_EQ(outcome.status, kExitInputNotOpened) << c.what;
    EXPECT_EQ(outcome.table, "old table") << c.what;
    EXPECT_EQ(outcome.console, "") << c.what;
    EXPECT_EQ(own.callCount(textio::PlatformCall::kRead), 0) << c.what;
    EXPECT_EQ(own.openChannelCount(), 1u) << c.what;  // the table is released
  }
}

TEST_F(RunConverterTest, ATableThatCannotBeCreatedEndsTheRunSilently) {
  platform.setFile("data.O", kListing);
  platform.failCall(textio::PlatformCall::kCreate,
                    platform.callCount(textio::PlatformCall::kCreate) + 1, EACCES);
  EXPECT_EQ(run({"data"}), kExitInputNotOpened);
  EXPECT_FALSE(platform.hasFile("data.CSV"));
  EXPECT_EQ(standardOutput(), "");
  EXPECT_EQ(platform.callCount(textio::PlatformCall::kRead), 0);
}

TEST_F(RunConverterTest, AFailureOnceTheTableIsCreatedEndsWithStatus2AndNoNameLine) {
  // What the sweep of failed calls through the block layer cannot show: the
  // exact bytes kept, and a short count that reaches the writer itself.
  std::string twentyOnes = kListingHeader;  // one column
  std::string twentyCells;
  for (int i = 0; i < 20; ++i) {
    twentyOnes += "1 ";
    twentyCells += " 1,00000000000000E+0000;\r\n";
  }
  // The header fills the first buffer; read 2 delivers "1 2 3", read 3 looks
  // for the next token.
  const std::string threeAfterAFullBuffer =
      kListingHeader + std::string(128 - kListingHeader.size(), '\n') + "1 2 3\r\n";
  const struct {
    const char* what;
    std::string listing;
    void (*inject)(textio::ScriptedPlatform&);
    std::string table;
    std::string shown;
  } cases[] = {
      {"a read of the header", kListing,
       [](textio::ScriptedPlatform& p) { p.failCallsFrom(textio::PlatformCall::kRead, 1, EIO); },
       "", ""},
      {"a read of the data keeps the cells before it", threeAfterAFullBuffer,
       [](textio::ScriptedPlatform& p) { p.failCall(textio::PlatformCall::kRead, 3, EIO); },
       " 1,00000000000000E+0000;\r\n 2,00000000000000E+0000;\r\n 3,00000000000000E+0000;\r\n", ""},
      {"a short write-out of the table", twentyOnes,
       [](textio::ScriptedPlatform& p) { p.shortenWrite(1, 100); }, twentyCells.substr(0, 100), ""},
      // The table's 196 bytes go out in two write-outs: 128 when full, 68 at
      // its close.
      {"a short write-out at the table's close", kListing,
       [](textio::ScriptedPlatform& p) { p.shortenWrite(2, 10); }, kTable.substr(0, 138), ""},
      // A console that is a file or a pipe gets the whole name line in one
      // write-out, write 3, at its close.
      {"the name line's write-out", kListing,
       [](textio::ScriptedPlatform& p) { p.failCall(textio::PlatformCall::kWrite, 3, EPIPE); },
       kTable, ""},
      {"a short write-out of the name line", kListing,
       [](textio::ScriptedPlatform& p) { p.shortenWrite(3, 4); }, kTable, "data"},
  };
  for (const auto& c : cases) {
    textio::ScriptedPlatform own;
    own.setFile("data.O", c.listing);
    c.inject(own);
    const RunOutcome outcome = runOnBase(own, "data");
    EXPECT_EQ(outcome.status, kExitIoFailure) << c.what;
    EXPECT_TRUE(outcome.tableExists) << c.what;
    EXPECT_EQ(outcome.table, c.table) << c.what;
    EXPECT_EQ(outcome.console, c.shown) << c.what;
    EXPECT_EQ(own.openChannelCount(), 1u) << c.what;  // the table is closed, the listing is not
  }
}

// A stop request ends the run until the table is closed; from there on it
// is held back (once the console can take the line), before any byte of
// the name line is placed, so that a run that prints its name ends with 0.
TEST_F(RunConverterTest, StopsAreHeldBackFromTheTablesCloseOnBeforeTheNameLine) {
  platform.setFile("data.O", kListing);
  std::vector<bool> heldAtWrite;
  for (int n = 1; n <= 3; ++n) {
    platform.duringWrite(n, [&] { heldAtWrite.push_back(platform.stopHeld()); });
  }
  EXPECT_EQ(run({"data"}), kExitDone);
  // The table's two write-outs, then the name line.
  EXPECT_EQ(heldAtWrite, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(standardOutput(), "data.CSV\r\n");
}

TEST_F(RunConverterTest, EndsNormallyAtATokenThatIsNoNumberOrBeyondTheDoubles) {
  const struct {
    const char* data;
    std::string table;
  } cases[] = {
      {"1 1,5 2\r\n", " 1,00000000000000E+0000;\r\n"},
      {"1 1E400 2\r\n", " 1,00000000000000E+0000;\r\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    platform.setFile("data.O", kListingHeader + c.data);
    EXPECT_EQ(run({"data"}), kExitDone) << c.data;
    EXPECT_EQ(platform.fileBytes("data.CSV"), c.table) << c.data;
  }
  EXPECT_EQ(standardOutput(), "data.CSV\r\ndata.CSV\r\ndata.CSV\r\n");
}

TEST_F(RunConverterTest, AListingStillBeingWrittenGivesAPrefixOfItsTable) {
  // A read that delivers nothing, with more to come in the next, as a
  // listing that a logger still appends to does.
  const struct {
    const char* what;
    std::string data;
    std::size_t delivered;  // bytes of the data in the read before the empty one
    std::string table;
  } cases[] = {
      {"inside a number", "424.6 7\r\n", 3, ""},
      {"between two numbers", "1 2\r\n", 2, " 1,00000000000000E+0000;\r\n"},
  };
  for (const auto& c : cases) {
    textio::ScriptedPlatform own;
    own.setFile("data.O", kListingHeader + c.data);
    own.limitReads(kListingHeader.size() + c.delivered);
    own.deliverNothing(2);
    const RunOutcome outcome = runOnBase(own, "data");
    EXPECT_EQ(outcome.status, kExitDone) << c.what;
    EXPECT_EQ(outcome.table, c.table) << c.what;
    EXPECT_EQ(own.callCount(textio::PlatformCall::kRead), 2) << c.what;
  }
}

TEST_F(RunConverterTest, RefusesAStandardOutputThatIsTheListingOrTheTable) {
  const struct {
    const char* what;
    const char* standardOutputFile;
    bool tableExists;
    bool tableOpened;
  } cases[] = {
      {"the existing table", "data.CSV", true, true},
      {"a link to the existing table", "link.CSV", true, true},
      {"the listing", "data.O", false, false},
      {"the table once it is made", "data.CSV", false, true},
  };
  for (const auto& c : cases) {
    textio::ScriptedPlatform own;
    own.setFile("data.O", kListing);
    if (c.tableExists) own.setFile("data.CSV", "old table");
    own.addLink("link.CSV", "data.CSV");
    own.setStandardOutputFile(c.standardOutputFile);
    const RunOutcome outcome = runOnBase(own, "data");
    EXPECT_EQ(outcome.status, kExitInputNotOpened) << c.what;
    EXPECT_EQ(outcome.console, "") << c.what;
    EXPECT_EQ(outcome.listing, kListing) << c.what;
    EXPECT_EQ(own.namesCreated().size(), c.tableOpened ? 1u : 0u) << c.what;
    EXPECT_EQ(outcome.table, c.tableExists ? "old table" : "") << c.what;
    EXPECT_EQ(own.callCount(textio::PlatformCall::kEmpty), 0) << c.what;
    EXPECT_EQ(own.callCount(textio::PlatformCall::kRead), 0) << c.what;
    EXPECT_EQ(own.callCount(textio::PlatformCall::kWrite), 0) << c.what;
  }
}

TEST_F(RunConverterTest, AHeaderScanThatMeetsTheEndOfTheListingEndsWithStatus3) {
  std::string lineFeedsOnly = kListing;  // a lone LF ends no line
  for (std::size_t at = lineFeedsOnly.find("\r\n"); at != std::string::npos;
       at = lineFeedsOnly.find("\r\n", at)) {
    lineFeedsOnly.erase(at, 1);
  }
  const struct {
    const char* what;
    std::string listing;
    int status;
  } cases[] = {
      {"lines ended by LF alone", lineFeedsOnly, kExitNoData},
      {"no count-marker line", "results\r\n   X   first\r\n1 2\r\n", kExitNoData},
      {"no header-marker line after the block", "X ...\r\n\r\nnotes\r\n1 2\r\n", kExitNoData},
      {"a count marker on the last line", "X ...", kExitNoData},
      {"both markers and no data", kListingHeader, kExitDone},
  };
  for (const auto& c : cases) {
    textio::ScriptedPlatform own;
    own.setFile("data.O", c.listing);
    own.setFile("data.CSV", "old table");
    const RunOutcome outcome = runOnBase(own, "data");
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(outcome.table, "") << c.what;
    EXPECT_EQ(outcome.console, c.status == kExitDone ? "data.CSV\r\n" : "") << c.what;
    EXPECT_EQ(own.openChannelCount(), 1u) << c.what;  // the table is closed
  }
}

#ifndef _WIN32
// --- on the POSIX platform, with a failing read

// The second read fails with errno = failingReadNumber; the standard
// output's bytes are kept in consoleBytes instead of being written.
int failingReadNumber = 0;
int readCalls = 0;
std::string consoleBytes;

ssize_t readFailingSecond(int fd, void* buffer, std::size_t count) {
  if (++readCalls == 2) {
    errno = failingReadNumber;
    return -1;
  }
  return ::read(fd, buffer, count);
}

ssize_t writeKeepingTheConsole(int fd, const void* bytes, std::size_t count) {
  if (fd != STDOUT_FILENO) return ::write(fd, bytes, count);
  consoleBytes.append(static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}

TEST(RunConverterOnPosixTest, AReadFailingWithAnyFailureNumberEndsWithStatus2) {
  textio::ioResult();
  const test_support::TemporaryFolder folder("run-posix");
  const std::string base = (folder.path() / "data").string();
  std::ofstream(base + ".O", std::ios::binary) << kListing;  // read 1 ends inside the data
  textio::PosixSystemCalls calls = textio::systemCalls();
  calls.read = readFailingSecond;
  calls.write = writeKeepingTheConsole;
  // EISCONN is 106 on Linux, the number of the text layer's "not a number".
  for (int number : {EIO, EISCONN, 101, 103, 104, 105, 106}) {
    failingReadNumber = number;
    readCalls = 0;
    consoleBytes.clear();
    textio::PosixPlatform platform(calls);
    const char* words[] = {base.c_str()};
    platform.setArguments(1, words);
    EXPECT_EQ(runAsTheEntryDoes(platform), kExitIoFailure) << number;
    EXPECT_EQ(consoleBytes, "") << number;
  }
}
#endif  // _WIN32

// --- break requests

// The run's platform and console while a death test's child runs it.
textio::ScriptedPlatform* breakPlatform = nullptr;
textio::TextWriter* breakConsole = nullptr;

// Whether table is what a run can leave when it stops early: a prefix of the
// worked example's table that ends where one of its write-outs ended.
bool isPrefixOfWholeWriteOuts(const std::string& table) {
  return kTable.compare(0, table.size(), table) == 0 &&
         (table.size() % textio::kTextBufferSize == 0 || table.size() == kTable.size());
}

// Does what the program entry's break handler does, closing the console and
// ending the process, with status 255 only if nothing was printed and the
// table holds whole write-outs (1 otherwise).
[[noreturn]] void onBreakInTest() {
  breakConsole->close();
  const bool sound = breakPlatform->standardOutputBytes().empty() &&
                     isPrefixOfWholeWriteOuts(breakPlatform->fileBytes("data.CSV"));
  std::_Exit(sound ? kExitBreak : 1);
}

// Runs the worked example with a break request arriving as the n-th call of
// kind begins, and ends the process: through onBreakInTest if the break
// stops the run; otherwise with status 0 if the run completed with the name
// line and the whole table (1 otherwise).
[[noreturn]] void runWithBreakAt(textio::PlatformCall kind, int n) {
  textio::ScriptedPlatform platform;
  platform.setFile("data.O", kListing);
  platform.setArguments({"data"});
  platform.setBreakHandler(onBreakInTest);
  platform.requestBreakAtCall(kind, n);
  textio::TextWriter console(platform);
  console.create(textio::LineText());
  breakPlatform = &platform;
  breakConsole = &console;
  const int status = runConverter(platform, console);
  const bool completed = status == kExitDone && platform.standardOutputBytes() == "data.CSV\r\n" &&
                         platform.fileBytes("data.CSV") == kTable;
  std::_Exit(completed ? 0 : 1);
}

TEST(RunConverterDeathTest, ABreakStopsTheRunSilentlyUntilTheTablesCloseAndNeverFromThere) {
  // The calls of an undisturbed run, one after the other as a break's moment.
  textio::ScriptedPlatform clean;
  clean.setFile("data.O", kListing);
  ASSERT_EQ(runOnBase(clean, "data").status, kExitDone);
  const std::vector<textio::ScriptedPlatform::WriteRecord> writes = clean.writeLog();
  ASSERT_EQ(writes.size(), 3u);  // two of the table, then the name line
  for (std::size_t k = 0; k < textio::kPlatformCallKinds; ++k) {
    const auto kind = static_cast<textio::PlatformCall>(k);
    for (int n = 1; n <= clean.callCount(kind); ++n) {
      // The table's last write-out and release are its close; the name
      // line's write-out comes after it.
      const bool fromTheClose = kind == textio::PlatformCall::kRelease ||
                                (kind == textio::PlatformCall::kWrite &&
                                 static_cast<std::size_t>(n) >= writes.size() - 1);
      EXPECT_EXIT(runWithBreakAt(kind, n),
                  ::testing::ExitedWithCode(fromTheClose ? kExitDone : kExitBreak), "")
          << "call kind " << k << ", number " << n;
    }
  }
  textio::ioResult();
}

}  // namespace
}  // namespace converter
