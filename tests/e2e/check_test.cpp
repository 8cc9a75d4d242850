// Runs the built converter-check as a child process on listings of every
// status and every cause of an end of the data, compares its report lines
// and status, and runs it beside the converter on the fixture and random
// listings: the status, the rows and the table's size it predicts are what
// the converter then does.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tool_process.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// The report's line end: the console's on each system.
const std::string kLineEnd = CONVERTER_TOOL_IS_WINDOWS ? "\r\n" : "\n";

// Splits at kLineEnd, so the parts carry no line end on either system. A report that ends with a
// line end gives no empty last part: "a", line end, "b", line end gives two lines. Text after the
// last line end is kept as a line of its own.
std::vector<std::string> reportLines(const std::string& report) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < report.size();) {
    const std::size_t end = report.find(kLineEnd, at);
    if (end == std::string::npos) {
      lines.push_back(report.substr(at));
      break;
    }
    lines.push_back(report.substr(at, end - at));
    at = end + kLineEnd.size();
  }
  return lines;
}

// The listing is named by its base name, without ".O", and is looked for relative to directory, as
// the tests write their files there and pass names such as "t".
Outcome runCheck(const fs::path& directory, const std::vector<std::string>& arguments) {
  return finish(startProgram(CONVERTER_CHECK_TOOL, directory, arguments));
}

// The lines joined, each followed by CR LF.
std::string crLfLines(const std::vector<std::string>& lines) {
  std::string text;
  // An empty string becomes a bare CR LF. That is how kHeader makes the empty line that closes its
  // column block.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The header of the worked example: four values to a row, data from line 9.
const std::string kHeader = crLfLines({"results of run 12", "X ... columns", "first", "second",
                                       "third", "", "notes", "   X   first   second   third"});

// A case lists just the report lines it is about. Lines it leaves out are not checked, nor is the
// order in which the listed ones appear.
struct ReportCase {
  const char* name;
  std::string listing;  // t.O
  int status;
  std::vector<std::string> lines;  // each must be a line of the report
};

class CheckReport : public EndToEnd, public ::testing::WithParamInterface<ReportCase> {};

// Each expected line must equal a whole line of the report, not a part of one, so "Values
// converted: 5" is not met by "Values converted: 50".
TEST_P(CheckReport, PrintsItsFindings) {
  const ReportCase& c = GetParam();
  writeFile(directory / "t.O", c.listing);
  const Outcome outcome = runCheck(directory, {"t"});
  EXPECT_EQ(outcome.status, c.status) << outcome.standardOutput;
  EXPECT_EQ(outcome.standardError, "");
  const std::vector<std::string> lines = reportLines(outcome.standardOutput);
  for (const std::string& expected : c.lines) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
        << "missing: " << expected << "\nreport:\n"
        << outcome.standardOutput;
  }
  // Holds for the cases of status 0 too: the check may say that the table would be written, but
  // t.CSV must not be there afterwards.
  EXPECT_EQ(entries(directory), std::vector<std::string>{"t.O"}) << "the check made a file";
}

// The table sizes are 24 bytes a value and 2 for the CR LF of a full row: 8 values in two rows
// give 8 * 24 + 2 * 2 = 196, and 5 values with one full row give 5 * 24 + 2 = 122. kHeader has 96
// bytes, so the mark in EndMark lies at 96 + 9 + 2 = 107. A change to kHeader shifts these
// offsets, lengths and line numbers. A literal with \x1a right before a digit is split in two,
// because a hex escape takes in the hex digits that follow it.
const ReportCase kReportCases[] = {
    {"CompleteRows",
     kHeader + crLfLines({"0.5 1.5 2.5 3.5", "-1 100 1e-3 7"}),
     0,
     {"Base name: \"t\" (1 byte; at most 75, its folders counted)",
      "Listing: \"t.O\": found and readable",
      "Table: \"t.CSV\": does not exist: it would be created",
      "Line ends in the first 128 bytes: 10 CR LF, 0 CR alone, 0 LF alone",
      "Count-marker line: line 2: \"X ... columns\"",
      "Column block: lines 3 to 6, 3 lines and the empty line: 4 values per row",
      "Header-marker line: line 8: \"   X   first   second   third\"",
      "Extra lines skipped: none (for 4 values per row)", "Data begin: line 9, column 1",
      "Values converted: 8", "Full rows: 2 of 4 values", "Last short row: none",
      "Data end: at the end of the listing, 128 bytes",
      "Status 0: the conversion would end and the table be written", "Table size: 196 bytes"}},
    {"NoData",
     kHeader,
     0,
     {"Data begin: line 9, column 1: the end of the listing, so there are no data",
      "Values converted: 0", "Table size: 0 bytes"}},
    {"DecimalComma",
     kHeader + crLfLines({"0.5 1.5 2.5 3.5", "-1 1,5 1e-3 7"}),
     0,
     {"Values converted: 5", "Full rows: 1 of 4 values",
      "Last short row: 1 value, with no line end",
      "Data end: at line 10, column 4: \"1,5\" is not a number: a decimal comma; the listing's "
      "numbers need a point",
      "Table size: 122 bytes"}},
    {"Unit",
     kHeader + crLfLines({"0.5 12V"}),
     0,
     {"Values converted: 1",
      "Data end: at line 9, column 5: \"12V\" is not a number: a number followed by a unit or "
      "letters"}},
    {"Letter",
     kHeader + crLfLines({"NAN 1"}),
     0,
     {"Values converted: 0",
      "Data end: at line 9, column 1: \"NAN\" is not a number: a word or letter, not a number"}},
    {"ExponentOutOfRange",
     kHeader + crLfLines({"1 2", "1E5000"}),
     0,
     {"Values converted: 2",
      "Data end: at line 10, column 1: \"1E5000\" is not a number: its exponent lies outside "
      "-4998 to 4998, or its value beyond the range of the arithmetic"}},
    {"BeyondDouble",
     kHeader + crLfLines({"1 2 3", "  1E400 4"}),
     0,
     {"Values converted: 3", "Last short row: 3 values, with no line end",
      "Data end: at line 10, column 3: \"1E400\" lies beyond the largest double (about "
      "1.797693134862316E308), which no cell can show",
      "Table size: 72 bytes"}},
    {"EndMark",
     kHeader + "1 2 3 4\r\n5 \x1a 6 7\r\n",
     0,
     {"Values converted: 5",
      "Data end: at the 1Ah mark at byte offset 107 (line 10, column 3): nothing after it is "
      "read",
      "Table size: 122 bytes"}},
    {"NumberRightBeforeTheEndMark",
     kHeader + "1 2 3 4\r\n5\x1a",
     0,
     {"Values converted: 4",
      "Data end: the number \"5\" at line 10, column 1 stands right before the 1Ah mark, with no "
      "blank or line end between: it is not written",
      "Table size: 98 bytes"}},
    {"NoFinalLineEnd",
     kHeader + "-1 100 1e-3 7",
     0,
     {"Values converted: 3", "Last short row: 3 values, with no line end",
      "Data end: at the end of the listing, 109 bytes",
      "Data end: the number \"7\" at line 9, column 13 stands at the very end of the listing, "
      "with no line end after it: it is not written; end the last line with a line end",
      "Table size: 72 bytes"}},
    {"SevenColumnsSkipOneExtraLine",
     crLfLines({"X ...", "a", "b", "c", "d", "e", "f", "", "X", "units", "1 2 3 4 5 6 7"}),
     0,
     {"Column block: lines 2 to 8, 6 lines and the empty line: 7 values per row",
      "Header-marker line: line 9: \"X\"", "Extra lines skipped: 1 (for 7 values per row)",
      "Data begin: line 11, column 1", "Full rows: 1 of 7 values", "Table size: 170 bytes"}},
    {"LfLineEnds",
     "X ... columns\nfirst\n\n   X   first\n0.5 1.5\n",
     3,
     {"Line ends in the first 42 bytes: 0 CR LF, 0 CR alone, 5 LF alone",
      "Header-marker line: not found: no line after the column block holds a capital X",
      "Cause: lines end with LF alone (5 times): a lone LF does not end a line, so the header "
      "reads as one line and its marker lines are not found; give the listing CR LF line ends",
      "Status 3: the listing has no data section, as a marker line is missing; the table would "
      "be created empty",
      "Table size: 0 bytes"}},
    {"NoCountMarker",
     crLfLines({"results", "X..", "1 2"}),
     3,
     {"Count-marker line: not found: no line holds \"X ...\" (a capital X, one blank, three full "
      "stops)"}},
    {"CrCrLfEndsTheBlockAtOnce",
     "X ... columns\r\r\nfirst\r\r\nsecond\r\r\n\r\r\nX\r\r\n1 2\r\r\n",
     0,
     {"Line ends in the first 46 bytes: 6 CR LF, 6 CR alone, 0 LF alone",
      "Line ends: 6 line ends are CR CR LF, which reads as a line end and then an empty line, so "
      "a column block ends after its first line",
      "Column block: line 2 is empty at once: 1 value per row", "Header-marker line: line 9: \"X\"",
      "Data begin: line 10, column 1"}},
    {"OneCrCrLfIsTold",
     "X ... columns\r\r\nfirst\r\n\r\nX\r\n1 2\r\n",
     0,
     {"Line ends: 1 line end is CR CR LF, which reads as a line end and then an empty line, so a "
      "column block ends after its first line"}},
    {"LineEndsAreToldUpToTheEndMark",
     "X ...\r\na\r\n\r\nX\r\n1 \x1a"
     "2 3 4\r\n",
     0,
     {"Line ends in the first 17 bytes: 4 CR LF, 0 CR alone, 0 LF alone"}},
    {"LongTokenIsShownByItsLastPart",
     kHeader + "1 1,5" + std::string(300, '7') + "\r\n",
     0,
     {"Values converted: 1",
      "Data end: the token is longer than the bytes the check keeps: its place and text are "
      "those of its last part"}},
    {"ListingEndsInsideTheBlock",
     crLfLines({"X ...", "a", "b"}),
     3,
     {"Column block: the listing ends inside it, after 2 lines: 3 values per row"}},
};

// The case's name becomes part of the test's name, so it must be unique here and hold letters,
// digits or underscores alone, or googletest rejects it.
INSTANTIATE_TEST_SUITE_P(Listings, CheckReport, ::testing::ValuesIn(kReportCases),
                         [](const ::testing::TestParamInfo<ReportCase>& param) {
                           return std::string(param.param.name);
                         });

// The report of a run on arguments in directory: its status and lines.
struct Report {
  int status;
  std::vector<std::string> lines;
  // Compares whole lines, as CheckReport does, so a caller must give the full text of the line
  // without its line end.
  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// Standard error is dropped here; a test that cares about it has to call runCheck itself.
Report reportOn(const fs::path& directory, const std::vector<std::string>& arguments) {
  const Outcome outcome = runCheck(directory, arguments);
  return {outcome.status, reportLines(outcome.standardOutput)};
}

TEST_F(EndToEnd, CheckWithoutABaseNameIsStatus100) {
  const Report report = reportOn(directory, {});
  EXPECT_EQ(report.status, 100);
  EXPECT_TRUE(report.has("Base name: none: the command line holds no word"));
  EXPECT_TRUE(report.has("Status 100: no base name: nothing would be opened"));
}

// The suffix is added to whatever base name is given, so "run12.O" is looked for as "run12.O.O".
// The three cases are a name given with its suffix, a directory that bears the listing's name, and
// a directory given in place of a listing inside it.
TEST_F(EndToEnd, CheckNamesTheNearMissesOfAListingNotFound) {
  writeFile(directory / "run12.O", kHeader);
  fs::create_directory(directory / "dir.O");
  fs::create_directory(directory / "folder");
  struct {
    std::string base;
    std::vector<std::string> lines;
  } const cases[] = {
      {"run12.O",
       {"Listing: \"run12.O.O\": not found",
        "Near miss: the base name ends in a suffix, and the converter adds \".O\" itself: it "
        "looks for \"run12.O.O\"",
        "Near miss: \"run12.O\" exists: give the base name without its \".O\""}},
      {"dir", {"Listing: \"dir.O\": a directory, not a listing"}},
      {"folder",
       {"Listing: \"folder.O\": not found",
        "Near miss: \"folder\" is a directory: give the base name of a listing in it, folder and "
        "name, without \".O\""}},
  };
  // The three runs share one directory and the check adds nothing to it, so the order of the cases
  // does not matter.
  for (const auto& c : cases) {
    const Report report = reportOn(directory, {c.base});
    EXPECT_EQ(report.status, 1) << c.base;
    for (const std::string& line : c.lines) EXPECT_TRUE(report.has(line)) << line;
    EXPECT_TRUE(report.has("Status 1: the run would be refused, and no file changed"));
  }
}

// The file must be found under the small suffix and not under the capital one, which needs a file
// system that tells the two names apart.
TEST_F(EndToEnd, CheckNamesASmallSuffix) {
  if (CONVERTER_TOOL_IS_WINDOWS) GTEST_SKIP() << "names are found in any case on Windows";
  writeFile(directory / "run12.o", kHeader);
  const Report report = reportOn(directory, {"run12"});
  EXPECT_EQ(report.status, 1);
  EXPECT_TRUE(
      report.has("Near miss: \"run12.o\" exists: the suffix must be a capital \".O\"; "
                 "rename it to \"run12.O\""));
}

// The base name has 40 + 1 + 40 + 1 + 5 = 87 bytes, over the limit of 75, while "run12" alone has
// 5. The listing does exist under that path, so the length alone is the cause of status 1.
TEST_F(EndToEnd, CheckTellsABaseNameTooLongOnlyByItsFolders) {
  const std::string folders = std::string(40, 'f') + "/" + std::string(40, 'g');
  fs::create_directories(directory / folders);
  writeFile(directory / folders / "run12.O", kHeader);
  const Report report = reportOn(directory, {folders + "/run12"});
  EXPECT_EQ(report.status, 1);
  EXPECT_TRUE(
      report.has("Base name: too long: the converter refuses a base name over 75 bytes "
                 "before it opens any file"));
  EXPECT_TRUE(
      report.has("Base name: the file's own name has 5 bytes: its folders make it too "
                 "long; change into its folder and give the name alone"));
}

// Goes through the ways a table can be refused: its name is a directory, it leads back to the
// listing, or another process holds a lock on it. In each of them the listing itself is good, so
// status 1 comes from the table.
TEST_F(EndToEnd, CheckTellsATableTheConverterCannotTake) {
  writeFile(directory / "dir.O", kHeader + "1\r\n");
  fs::create_directory(directory / "dir.CSV");
  Report report = reportOn(directory, {"dir"});
  EXPECT_EQ(report.status, 1);
  EXPECT_TRUE(report.has("Table: \"dir.CSV\": a directory: the converter cannot write it"));
  // The listing is still read, for what it would give.
  EXPECT_TRUE(report.has("Values converted: 1"));

  if (CONVERTER_TOOL_IS_WINDOWS) return;  // links and fcntl locks are not Windows'
  writeFile(directory / "self.O", kHeader + "1\r\n");
  // The link's target is relative to the link's own folder, so self.CSV leads to the self.O beside
  // it, and a run that emptied the table would empty its own listing.
  fs::create_symlink("self.O", directory / "self.CSV");
  report = reportOn(directory, {"self"});
  EXPECT_EQ(report.status, 1);
  EXPECT_TRUE(report.has(
      "Table: \"self.CSV\": the listing itself (another name of it): the converter refuses it"));

  // A table that this test holds as a run holds its table.
  writeFile(directory / "held.O", kHeader + "1\r\n");
  writeFile(directory / "held.CSV", "old");
  // A write lock by fcntl needs a descriptor open for writing, hence O_RDWR.
  const int fd = ::open((directory / "held.CSV").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The braces set the other members to zero. With l_whence at SEEK_SET, a start of 0 and a length
  // of 0 mean the whole file, however long it grows.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // F_SETLK fails at once where the lock cannot be had, rather than waiting. The lock belongs to
  // this process: a child does not inherit it, so the check meets it as another's. Closing any
  // descriptor of the file in this process drops the lock, so held.CSV must not be read here until
  // the report has been taken.
  ASSERT_EQ(::fcntl(fd, F_SETLK, &whole), 0);
  report = reportOn(directory, {"held"});
  ::close(fd);
  EXPECT_EQ(report.status, 1);
  // The holder named in the report is this test's own process, as it is the one that took the
  // lock.
  EXPECT_TRUE(
      report.has("Table: \"held.CSV\": held by a running converter or another program "
                 "(process " +
                 std::to_string(::getpid()) + "): the converter would refuse it now"));
  // Read only now, after the lock has served its purpose. The old content shows that the check did
  // not empty a table it found held.
  EXPECT_EQ(readFile(directory / "held.CSV"), "old");

  // The same table held by flock alone, which the converter refuses too.
  const int flocked = ::open((directory / "held.CSV").c_str(), O_RDONLY);
  // Unlike the write lock by fcntl above, flock takes an exclusive lock on a descriptor open for
  // reading alone.
  ASSERT_GE(flocked, 0);
  ASSERT_EQ(::flock(flocked, LOCK_EX | LOCK_NB), 0);
  report = reportOn(directory, {"held"});
  // The converter runs while the lock is still held, so that its own refusal stands beside the
  // report's. Both runs must come before the close, which releases the lock.
  const Outcome refused = runTool(directory, {"held"});
  ::close(flocked);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(report.status, 1);
  EXPECT_TRUE(
      report.has("Table: \"held.CSV\": held by a running converter or another program "
                 "(process " +
                 std::to_string(::getpid()) + "): the converter would refuse it now"));
}

// With no data, the table is left empty: an old one is emptied, not made.
TEST_F(EndToEnd, CheckTellsAnOldTableOfNoDataAsEmptied) {
  // No line holds a marker, so there is no data section. Since t.CSV already exists, the report
  // speaks of emptying it, where LfLineEnds, which has no old table, expects "be created empty".
  writeFile(directory / "t.O", crLfLines({"results", "no marker"}));
  writeFile(directory / "t.CSV", "an old table");
  const Report report = reportOn(directory, {"t"});
  EXPECT_EQ(report.status, 3);
  EXPECT_TRUE(report.has(
      "Status 3: the listing has no data section, as a marker line is missing; the table would "
      "be emptied"));
}

// The modification and change times of a file, in nanoseconds.
std::pair<std::int64_t, std::int64_t> timesOf(const fs::path& path) {
  // lstat looks at the name itself and does not follow a link. The check is an EXPECT because an
  // ASSERT returns without a value, which a function with a result cannot do.
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  // The seconds are widened to 64 bits before the multiplication, as their count in nanoseconds
  // does not fit in 32. For example, 2 s and 5 ns give 2000000005.
  return {std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec,
          std::int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec};
}

// The times are taken after both files are written and before the check runs, so any difference
// comes from the check. Access times are left out, as merely reading a file may move them.
TEST_F(EndToEnd, CheckChangesNoFileAndNoModificationOrChangeTime) {
  writeFile(directory / "t.O", kHeader + "1 2 3 4 5\r\n");
  writeFile(directory / "t.CSV", "an old table");
  const auto listing = timesOf(directory / "t.O");
  const auto table = timesOf(directory / "t.CSV");
  // The folder's own times move when a name in it is made, removed or renamed, so this also
  // catches a temporary file that is gone again by the end of the run.
  const auto folderTimes = timesOf(directory);
  const Report report = reportOn(directory, {"t"});
  EXPECT_EQ(report.status, 0);
  EXPECT_TRUE(
      report.has("Table: \"t.CSV\": exists and is writable: it would be emptied and written anew"));
  EXPECT_EQ(readFile(directory / "t.CSV"), "an old table");
  EXPECT_EQ(timesOf(directory / "t.O"), listing);
  EXPECT_EQ(timesOf(directory / "t.CSV"), table);
  EXPECT_EQ(timesOf(directory), folderTimes);
  EXPECT_EQ(entries(directory), (std::vector<std::string>{"t.CSV", "t.O"}));
}

// The README's sample report is the report on the README's listing.
TEST_F(EndToEnd, CheckPrintsTheReadmesSampleReport) {
  const std::string readme = readFile(CONVERTER_README);
  // The search for the sample starts at this heading, so text blocks in earlier sections of the
  // README are passed over.
  const std::size_t section = readme.find("\n## converter-check\n");
  ASSERT_NE(section, std::string::npos);
  const std::string open = "```text\n";
  const std::size_t start = readme.find(open, section);
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = readme.find("```\n", start + open.size());
  ASSERT_NE(end, std::string::npos);
  // Takes what lies between the two fences, with the line end of the last sample line, since the
  // closing fence is searched for from the end of the opening one.
  std::string sample = readme.substr(start + open.size(), end - start - open.size());
  // The sample is cut out with LF line ends; where the report ends its lines with CR LF, each LF
  // is replaced before the comparison.
  if (kLineEnd != "\n") {
    std::string converted;
    for (const char c : sample) converted += c == '\n' ? kLineEnd : std::string(1, c);
    sample = converted;
  }
  // The base name and the listing must stay those the README shows, as the whole output is
  // compared byte for byte: names, offsets and sizes included.
  writeFile(directory / "run12.O", kHeader + crLfLines({"0.5 1.5 2.5 3.5", "-1 100 1e-3 7"}));
  const Outcome outcome = runCheck(directory, {"run12"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, sample);
}

// The recipe of the README's troubleshooting and of the manual page, run as
// written by bash with both programs on the PATH: the run follows a check
// that foresees status 0, and only then.
TEST_F(EndToEnd, TheCheckFirstRecipeRunsTheConverterOnlyAfterAGoodCheck) {
  const std::string recipe = "converter-check run12 >run12.check.txt && converter run12";
  const fs::path bin = directory / "bin";
  fs::create_directory(bin);
  // The links give the two programs the names that the recipe calls them by, wherever the built
  // ones lie and whatever they are called.
  fs::create_symlink(CONVERTER_TOOL, bin / "converter");
  fs::create_symlink(CONVERTER_CHECK_TOOL, bin / "converter-check");
  const fs::path work = directory / "work";
  fs::create_directory(work);
  // The test's bin folder comes first on the PATH, so installed programs of the same names are not
  // run instead. bash expands $PATH inside the double quotes, which keeps its own commands
  // reachable.
  const std::string script = "PATH=\"" + bin.string() + ":$PATH\"; " + recipe;

  writeFile(work / "run12.O", kHeader + crLfLines({"1 2 3 4"}));
  Outcome outcome = finish(startProgram("/bin/bash", work, {"-c", script}));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, "run12.CSV\r\n");
  // One full row of four values: 4 * 24 + 2 = 98 bytes.
  EXPECT_EQ(readFile(work / "run12.CSV").size(), 98U);
  EXPECT_NE(readFile(work / "run12.check.txt").find("Status 0: "), std::string::npos);

  // The table of the first run has to go, or the test below that there is none would fail whatever
  // the second run did.
  fs::remove(work / "run12.CSV");
  writeFile(work / "run12.O", "X ... columns\nfirst\n\nX\n1 2\n");
  outcome = finish(startProgram("/bin/bash", work, {"-c", script}));
  // The check's status 3 stops the && list and becomes the status of bash.
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.standardOutput, "");
  // This is what shows that the converter did not run: for such a listing the status could be 3
  // either way, but a run would have created the table, if an empty one.
  EXPECT_FALSE(fs::exists(work / "run12.CSV"));
  EXPECT_NE(readFile(work / "run12.check.txt").find("Cause: lines end with LF alone"),
            std::string::npos);
}

// What a report predicts of the converter's run, and what the run did.
struct Prediction {
  // -1 stands until a run's status is stored. The counts start at 0, which is also what predicted
  // stores for a report line that is missing or says "none".
  int status = -1;
  std::uint64_t values = 0;
  std::uint64_t fullRows = 0;
  std::uint64_t shortRow = 0;
  std::uint64_t tableBytes = 0;
};

// The number that follows prefix on the report's line that starts with it.
std::uint64_t numberAfter(const std::vector<std::string>& lines, const std::string& prefix) {
  // rfind with position 0 matches at the start of the line alone, and the first line that matches
  // decides. stoull stops at the first character that is no digit, so "Full rows: 2 of 4 values"
  // gives 2. "Last short row: none" gives 0, as the first character is tested before stoull, which
  // would throw on it.
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string rest = line.substr(prefix.size());
    return rest.empty() || rest[0] < '0' || rest[0] > '9' ? 0 : std::stoull(rest);
  }
  return 0;
}

Prediction predicted(const fs::path& directory) {
  const Outcome outcome = runCheck(directory, {"t"});
  const std::vector<std::string> lines = reportLines(outcome.standardOutput);
  Prediction p;
  p.status = outcome.status;
  p.values = numberAfter(lines, "Values converted: ");
  p.fullRows = numberAfter(lines, "Full rows: ");
  p.shortRow = numberAfter(lines, "Last short row: ");
  p.tableBytes = numberAfter(lines, "Table size: ");
  return p;
}

// Rebuilds from the table's bytes the same figures that the report states in words. Each value is
// counted by the one ';' that belongs to its cell, so five values in rows of four give values 5,
// fullRows 1 and shortRow 1.
Prediction converted(const fs::path& directory) {
  const Outcome outcome = runTool(directory, {"t"});
  const std::string table = readFile(directory / "t.CSV");
  Prediction p;
  p.status = outcome.status;
  p.values = static_cast<std::uint64_t>(std::count(table.begin(), table.end(), ';'));
  std::size_t rowEnds = 0;
  for (std::size_t at = table.find("\r\n"); at != std::string::npos;
       at = table.find("\r\n", at + 2)) {
    ++rowEnds;
  }
  p.fullRows = rowEnds;
  const std::size_t lastEnd = table.rfind("\r\n");
  // Without any CR LF the whole table is the short row. That case needs its own branch: npos + 2
  // wraps round to 1, which would cut off the first byte, or throw on an empty table. A table that
  // ends with CR LF leaves an empty rest and a short row of 0.
  const std::string rest = lastEnd == std::string::npos ? table : table.substr(lastEnd + 2);
  p.shortRow = static_cast<std::uint64_t>(std::count(rest.begin(), rest.end(), ';'));
  p.tableBytes = table.size();
  return p;
}

// Needs t.O in place and no t.CSV left from an earlier run. The check goes first because it leaves
// the folder as it is, while the converter writes the table; both therefore start from the same
// files.
void expectSamePrediction(const fs::path& directory, const std::string& what) {
  const Prediction check = predicted(directory);
  const Prediction run = converted(directory);
  EXPECT_EQ(check.status, run.status) << what;
  // For a status other than 0, agreement on the status is enough, and the counts are not compared.
  if (run.status != 0) return;
  EXPECT_EQ(check.values, run.values) << what;
  EXPECT_EQ(check.fullRows, run.fullRows) << what;
  EXPECT_EQ(check.shortRow, run.shortRow) << what;
  EXPECT_EQ(check.tableBytes, run.tableBytes) << what;
}

TEST_F(EndToEnd, CheckPredictsTheConverterOnTheFixtureListings) {
  const std::string joined = CONVERTER_CASE_NAMES;
  for (std::size_t at = 0; at < joined.size();) {
    // For the last name find gives npos, and min turns that into the length. With "a,b" the first
    // round takes "a" and moves to 2; the second takes "b" up to 3 and moves to 4, which ends the
    // loop.
    const std::size_t comma = std::min(joined.find(',', at), joined.size());
    const std::string name = joined.substr(at, comma - at);
    at = comma + 1;
    // Removing a file that is not there is no error, so this also serves the first round. t.O
    // needs no removal, as the copy overwrites it.
    fs::remove(directory / "t.CSV");
    fs::copy_file(fs::path(CONVERTER_CASES_DIR) / (name + ".O"), directory / "t.O",
                  fs::copy_options::overwrite_existing);
    expectSamePrediction(directory, name);
  }
}

// A listing of random shape: header lines with any of the line ends, a
// column block of 0 to 25 lines, sometimes no marker, and data of numbers,
// tokens that are none, values beyond a double and 1Ah marks.
std::string randomListing(std::mt19937& random) {
  // Gives 0 to count - 1, both included. count must be at least 1, since 0 - 1 wraps to the
  // largest std::size_t.
  auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  // CR LF stands three times among the six so that half of the headers get it. One line end is
  // drawn for the whole header, while the data below mix theirs.
  const char* const lineEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n"};
  const char* const headerEnd = lineEnds[pick(6)];
  std::string text;
  for (std::size_t i = pick(3); i > 0; --i) text += std::string("preamble") + headerEnd;
  // pick(10) is 0 once in ten draws, so about one listing in ten lacks this marker line; the
  // header-marker line further down is left out as often, independently.
  if (pick(10) != 0) text += std::string("X ... columns") + headerEnd;
  for (std::size_t i = pick(26); i > 0; --i) text += "column " + std::to_string(i) + headerEnd;
  text += headerEnd;
  for (std::size_t i = pick(2); i > 0; --i) text += std::string("notes") + headerEnd;
  if (pick(10) != 0) text += std::string("  X  Y") + headerEnd;
  for (std::size_t i = pick(6); i > 0; --i) text += std::string("units") + headerEnd;
  // The order matters: about 39 draws in 40 take one of the first seven tokens, the rest take any
  // of the fourteen. A token added or moved here needs the counts given to pick below to be
  // adjusted with it.
  const char* const tokens[] = {"1",   "-2.5", "3e-7",  "0.1", "-0", ".",     "1E$10",
                                "1,5", "12V",  "1E400", "NAN", "7.", "12abc", "1e5000"};
  const char* const separators[] = {" ", "\t", "\r\n", "\r", "\n", "  ", "\r\n\r\n"};
  const std::size_t values = pick(300);
  for (std::size_t i = 0; i < values; ++i) {
    // Mostly numbers, so that many listings run on to their end.
    text += pick(40) == 0 ? tokens[pick(14)] : tokens[pick(7)];
    text += separators[pick(7)];
    // A mark may come anywhere among the data, though with fewer than 300 values at one chance in
    // 500 each, most listings have none.
    if (pick(500) == 0) text += "\x1a";
  }
  if (pick(3) == 0) text += "42";  // a number at the very end, with no line end
  return text;
}

TEST_F(EndToEnd, CheckPredictsTheConverterOnRandomListings) {
  // The seed is fixed, so a failure comes back on the next run with the same standard library. The
  // generator runs on from listing to listing, so the one named in a failure message can be made
  // again only by drawing those before it first.
  std::mt19937 random(20270103);
  for (int i = 0; i < 60; ++i) {
    fs::remove(directory / "t.CSV");
    const std::string listing = randomListing(random);
    writeFile(directory / "t.O", listing);
    expectSamePrediction(directory, "random listing " + std::to_string(i));
  }
}

}  // namespace
