// Runs the built tool as a child process (fork and exec, no shell) in a fresh
// temporary directory and compares its table, standard output and exit
// status byte for byte.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tool_process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// The fixture listings, CONVERTER_CASE_NAMES: the names of the listings in
// cases/, joined with commas. Each cases/<name>.O is converted under the base
// name <name> and compared with cases/<name>.CSV.
std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  const std::string joined = CONVERTER_CASE_NAMES;
  for (std::size_t at = 0; at < joined.size();) {
    const std::size_t comma = std::min(joined.find(',', at), joined.size());
    names.push_back(joined.substr(at, comma - at));
    at = comma + 1;
  }
  return names;
}

// The fixtures whose header scan meets the end of the listing: status 3,
// an empty table and nothing printed. Lines ended by LF alone are no lines,
// so such a listing's header is one line.
bool hasNoDataSection(const std::string& name) {
  return name == "no_header_marker" || name == "lf_line_ends";
}

class FixtureListing : public EndToEnd, public ::testing::WithParamInterface<std::string> {};

TEST_P(FixtureListing, ConvertsToTheExpectedTable) {
  const std::string& name = GetParam();
  const fs::path cases = CONVERTER_CASES_DIR;
  ASSERT_TRUE(fs::exists(cases / (name + ".CSV"))) << "no expected table for " << name;
  fs::copy_file(cases / (name + ".O"), directory / (name + ".O"));
  const Outcome outcome = runTool(directory, {name});
  const bool noData = hasNoDataSection(name);
  EXPECT_EQ(outcome.status, noData ? 3 : 0);
  EXPECT_EQ(outcome.standardOutput, noData ? "" : name + ".CSV\r\n");
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(readFile(directory / (name + ".CSV")), readFile(cases / (name + ".CSV")));
}

INSTANTIATE_TEST_SUITE_P(Cases, FixtureListing, ::testing::ValuesIn(fixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return param.param;
                         });

const fs::path kWorkedExample = fs::path(CONVERTER_CASES_DIR) / "worked_example.O";

TEST_F(EndToEnd, ACompletedRunPrintsOnlyTheTablesName) {
  fs::copy_file(kWorkedExample, directory / "data.O");
  const Outcome outcome = runTool(directory, {"data", "more", "words"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, "data.CSV\r\n");
  EXPECT_EQ(readFile(directory / "data.CSV"),
            readFile(fs::path(CONVERTER_CASES_DIR) / "worked_example.CSV"));
}

TEST_F(EndToEnd, WithoutAWordExitsWith100AndCreatesNothing) {
  fs::copy_file(kWorkedExample, directory / "data.O");
  const std::vector<std::string> noWord[] = {{}, {" \t "}, {"", "\t"}};
  for (const auto& arguments : noWord) {
    const Outcome outcome = runTool(directory, arguments);
    // Windows command line: blank and empty arguments reach the tool in
    // double quotes, and a quote is a word character: the word is a quote,
    // whose listing cannot be opened.
    const bool quoted = CONVERTER_TOOL_IS_WINDOWS && !arguments.empty();
    EXPECT_EQ(outcome.status, quoted ? 1 : 100);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, "");
  }
  EXPECT_EQ(entries(directory), std::vector<std::string>{"data.O"});
}

TEST_F(EndToEnd, AQuotedNameWithABlankIsNotOneWord) {
  fs::copy_file(kWorkedExample, directory / "my.O");
  const Outcome outcome = runTool(directory, {"my file"});
  if (CONVERTER_TOOL_IS_WINDOWS) {
    // Windows command line: the argument arrives as "my file" in quotes, so
    // the word is the quote and "my", a name the system refuses.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(entries(directory), std::vector<std::string>{"my.O"});
  } else {
    // The arguments are joined with blanks: the word is "my".
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.standardOutput, "my.CSV\r\n");
  }
}

TEST_F(EndToEnd, AMissingListingExitsWith1AndLeavesTheTableAlone) {
  writeFile(directory / "data.CSV", "an older table\r\n");
  const Outcome outcome = runTool(directory, {"data"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(readFile(directory / "data.CSV"), "an older table\r\n");
}

TEST_F(EndToEnd, AListingThatIsADirectoryExitsWith1) {
  fs::create_directory(directory / "data.O");
  const Outcome outcome = runTool(directory, {"data"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_FALSE(fs::exists(directory / "data.CSV"));
}

TEST_F(EndToEnd, ATableLinkedToTheListingExitsWith1AndKeepsTheListing) {
  fs::copy_file(kWorkedExample, directory / "data.O");
  fs::create_symlink("data.O", directory / "data.CSV");
  const Outcome outcome = runTool(directory, {"data"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(readFile(directory / "data.O"), readFile(kWorkedExample));
}

TEST_F(EndToEnd, BaseNamesUpTo75CharactersAreAccepted) {
  const std::string base75(75, 'b');
  const std::string base76(76, 'b');
  fs::copy_file(kWorkedExample, directory / (base75 + ".O"));
  fs::copy_file(kWorkedExample, directory / (base76 + ".O"));

  const Outcome refused = runTool(directory, {base76});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.standardOutput, "");
  EXPECT_EQ(entries(directory), (std::vector<std::string>{base75 + ".O", base76 + ".O"}));

  const Outcome accepted = runTool(directory, {base75});
  EXPECT_EQ(accepted.status, 0);
  EXPECT_EQ(accepted.standardOutput, base75 + ".CSV\r\n");
  EXPECT_EQ(readFile(directory / (base75 + ".CSV")),
            readFile(fs::path(CONVERTER_CASES_DIR) / "worked_example.CSV"));
}

TEST_F(EndToEnd, AFullDiskEndsWithStatus2AndNoNameLine) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::copy_file(kWorkedExample, directory / "data.O");
  fs::create_symlink("/dev/full", directory / "data.CSV");
  const Outcome outcome = runTool(directory, {"data"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.standardError, "");
}

// A run of the tool whose listing data.O is a FIFO that the test writes.
struct FifoRun {
  Child child;
  int fifo = -1;  // the FIFO's write end; closing it ends the listing
};

// Whether the run has taken all the text written and sleeps in its next
// read of the FIFO, within 20 seconds.
bool waitUntilItWaitsForMoreText(const FifoRun& run) {
  const auto waitsForMoreText = [&] {
    int unread = -1;
    if (::ioctl(run.fifo, FIONREAD, &unread) != 0 || unread != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(run.child.pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (name) state ...: the state follows the closing parenthesis.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!waitsForMoreText() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return waitsForMoreText();
}

// Writes all of text to fd.
bool writeAll(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t count = ::write(fd, text.data() + at, text.size() - at);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    at += static_cast<std::size_t>(count);
  }
  return true;
}

// Starts the tool on base name data in directory, its listing a FIFO that
// gets text, and waits until the tool has taken the text and waits for
// more. ignored: a signal that the tool starts with ignored, or 0.
void startOnAFifo(const fs::path& directory, const std::string& text, FifoRun& run,
                  int ignored = 0) {
  const fs::path listing = directory / "data.O";
  ASSERT_EQ(::mkfifo(listing.c_str(), 0600), 0);
  // An ignored signal is inherited through fork and exec.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  if (ignored != 0) ::sigaction(ignored, &ignore, &saved);
  run.child = start(directory, {"data"});
  if (ignored != 0) ::sigaction(ignored, &saved, nullptr);
  // Opening the FIFO waits for the tool to open it for reading.
  run.fifo = ::open(listing.c_str(), O_WRONLY);
  ASSERT_GE(run.fifo, 0);
  ASSERT_TRUE(writeAll(run.fifo, text));
  ASSERT_TRUE(waitUntilItWaitsForMoreText(run));
}

// One column, eight rows of 26 bytes: the tool then has placed all eight
// cells (128 bytes passed on, 80 in its buffer).
const std::string kEightRows = "X ...\r\n\r\nX\r\n1 2 3 4 5 6 7 8 ";

// Runs the tool on kEightRows fed through a FIFO, sends it signal once it
// sleeps in its next read, and collects it. Its table should then hold the
// 128 bytes passed on: they wait in the tool's block until the table is
// closed.
void signalWhileItWaitsForText(const fs::path& directory, int signal, Outcome& outcome) {
  FifoRun run;
  startOnAFifo(directory, kEightRows, run);
  ::kill(run.child.pid, signal);
  outcome = finish(run.child);
  ::close(run.fifo);
}

// The one-column table of the values 1 to last (at most 9).
std::string digitRows(char last) {
  std::string rows;
  for (char digit = '1'; digit <= last; ++digit) {
    rows += ' ';
    rows += digit;
    rows += ",00000000000000E+0000;\r\n";
  }
  return rows;
}

// The first 128 bytes of the table of kEightRows.
std::string firstWriteOutOfEightRows() {
  return digitRows('8').substr(0, 128);
}

TEST_F(EndToEnd, ABreakRequestExitsWith255AndKeepsWhatWasWrittenOut) {
  Outcome outcome;
  signalWhileItWaitsForText(directory, SIGINT, outcome);
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(readFile(directory / "data.CSV"), firstWriteOutOfEightRows());
}

// Every request to end the process (SIGTERM from kill or timeout, SIGHUP
// when the terminal closes, the user and timer signals, SIGXCPU at the CPU
// limit, SIGPWR from a power supply's daemon, SIGIO, SIGSTKFLT and the
// real-time signals) keeps the same bytes as a break, and the run ends
// killed by the signal, as without a handler.
TEST_F(EndToEnd, AStopRequestKeepsWhatABreakKeepsAndEndsKilledByItsSignal) {
  if (CONVERTER_TOOL_IS_WINDOWS) {
    GTEST_SKIP() << "a POSIX signal to wine is no console event of the tool";
  }
  // SIGQUIT too, but its default action leaves a core file; SIGXCPU's does
  // as well where core files are allowed, so none is allowed here.
  struct rlimit core {};
  ::getrlimit(RLIMIT_CORE, &core);
  struct rlimit noCore = core;
  noCore.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &noCore);
  for (const int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                           SIGPWR, SIGIO, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
    SCOPED_TRACE(signal);
    if (CONVERTER_TOOL_UNDER_EMULATOR && signal > SIGRTMIN + 1) {
      // qemu-user keeps the host's last real-time signals for itself: no
      // guest can send or receive them.
      continue;
    }
    const fs::path run = directory / std::to_string(signal);
    fs::create_directory(run);
    Outcome outcome;
    signalWhileItWaitsForText(run, signal, outcome);
    EXPECT_EQ(outcome.status, -signal);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(readFile(run / "data.CSV"), firstWriteOutOfEightRows());
  }
  ::setrlimit(RLIMIT_CORE, &core);
}

// A one-column listing of count values 1 and the table it gives.
std::string onesData(std::size_t count) {
  std::string data;
  for (std::size_t i = 0; i < count; ++i) data += "1 ";
  return data;
}
std::string onesListing(std::size_t count) {
  return "X ...\r\n\r\nX\r\n" + onesData(count) + "\r\n";
}
std::string onesTable(std::size_t count) {
  std::string table;
  for (std::size_t i = 0; i < count; ++i) table += " 1,00000000000000E+0000;\r\n";
  return table;
}

// A break or stop signal that was ignored when the run started stays
// ignored, as a background job of a non-interactive shell (or nohup) wants.
TEST_F(EndToEnd, ASignalIgnoredAtTheStartStaysIgnored) {
  if (CONVERTER_TOOL_IS_WINDOWS) {
    GTEST_SKIP() << "a POSIX signal to wine is no console event of the tool";
  }
  for (const int signal : {SIGINT, SIGUSR1}) {
    SCOPED_TRACE(signal);
    const fs::path run = directory / std::to_string(signal);
    fs::create_directory(run);
    FifoRun fifoRun;
    startOnAFifo(run, kEightRows, fifoRun, signal);
    ::kill(fifoRun.child.pid, signal);
    EXPECT_TRUE(writeAll(fifoRun.fifo, "9\r\n"));
    ::close(fifoRun.fifo);
    const Outcome outcome = finish(fifoRun.child);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.standardOutput, "data.CSV\r\n");
    EXPECT_EQ(readFile(run / "data.CSV"), digitRows('9'));
  }
}

// A file-size limit (ulimit -f, prlimit --fsize) makes the write past it
// fail instead of ending the process: status 2, no name line, and the table
// holds the whole write-outs of the text layer below the limit. A block
// that the system takes only up to the limit is cut back to the last whole
// write-out, wherever the limit falls: inside the first block, one byte
// past it, or on a write-out's end.
TEST_F(EndToEnd, AFileSizeLimitEndsWithStatus2AndTheWholeWriteOutsBelowIt) {
  if (CONVERTER_TOOL_IS_WINDOWS) GTEST_SKIP() << "no file-size limit on Windows";
  const std::size_t values = 10000;  // 260000 bytes of table
  writeFile(directory / "data.O", onesListing(values));
  const std::string whole = onesTable(values);
  struct rlimit size {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &size), 0);
  for (const rlim_t limit :
       {rlim_t{1000}, rlim_t{5000}, rlim_t{131073}, rlim_t{200001}, rlim_t{200 * 1024}}) {
    SCOPED_TRACE(limit);
    if (size.rlim_max != RLIM_INFINITY && size.rlim_max < limit) GTEST_SKIP() << "limit too low";
    fs::remove(directory / "data.CSV");
    struct rlimit limited = size;
    limited.rlim_cur = limit;
    // The limit is inherited through fork and exec; this process writes no
    // file while it holds.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Child child = start(directory, {"data"});
    ::setrlimit(RLIMIT_FSIZE, &size);
    const Outcome outcome = finish(child);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.standardOutput, "");
    const std::string table = readFile(directory / "data.CSV");
    EXPECT_EQ(table.size(), limit - limit % 128);
    EXPECT_TRUE(table == whole.substr(0, table.size()));
  }
}

// --- one run owns its table

// Another process swaps the table's name with a link to the listing, over
// and over, while the tool runs again and again: whatever the name leads to
// when the tool opens it is what the tool tests, so the listing is never
// emptied. Every run ends with the whole table or is refused.
TEST_F(EndToEnd, ATableNameSwappedForALinkToTheListingNeverEmptiesIt) {
  const std::string listing = readFile(kWorkedExample);
  writeFile(directory / "data.O", listing);
  writeFile(directory / "data.CSV", "");
  fs::create_hard_link(directory / "data.O", directory / "bait");
  const std::string table = (directory / "data.CSV").string();
  const std::string bait = (directory / "bait").string();
  if (::renameat2(AT_FDCWD, table.c_str(), AT_FDCWD, bait.c_str(), RENAME_EXCHANGE) != 0) {
    GTEST_SKIP() << "no RENAME_EXCHANGE here";
  }
  std::atomic<bool> swapping{true};
  std::thread swapper([&] {
    while (swapping.load()) {
      ::renameat2(AT_FDCWD, table.c_str(), AT_FDCWD, bait.c_str(), RENAME_EXCHANGE);
    }
  });
  int done = 0;
  int refused = 0;
  for (int run = 0; run < 300 && readFile(directory / "data.O") == listing; ++run) {
    const Outcome outcome = runTool(directory, {"data"});
    (outcome.status == 0 ? done : refused) += 1;
    EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
  }
  swapping = false;
  swapper.join();
  EXPECT_EQ(readFile(directory / "data.O"), listing) << done << " runs done";
  EXPECT_GT(done, 0);
  EXPECT_GT(refused, 0);
}

// A second run on the same base name, while the first still writes the
// table, is refused with status 1 and changes nothing; the first goes on to
// its whole table.
TEST_F(EndToEnd, ASecondRunOnTheSameBaseIsRefusedWhileTheFirstWritesTheTable) {
  if (CONVERTER_TOOL_IS_WINDOWS) {
    GTEST_SKIP() << "waits for the tool's own process in a FIFO read, which wine hides";
  }
  // More than one block: the first run has written 128 KiB of the table
  // when it waits for the rest of the listing.
  const std::size_t values = 6000;
  FifoRun first;
  startOnAFifo(directory, "X ...\r\n\r\nX\r\n" + onesData(values), first);
  const std::string written = readFile(directory / "data.CSV");
  ASSERT_EQ(written.size(), 128u * 1024);

  const Outcome second = finish(start(directory, {"data"}), std::chrono::seconds(20));
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.standardOutput, "");
  EXPECT_TRUE(readFile(directory / "data.CSV") == written);

  EXPECT_TRUE(writeAll(first.fifo, "\r\n"));
  ::close(first.fifo);
  const Outcome outcome = finish(first.child);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, "data.CSV\r\n");
  EXPECT_TRUE(readFile(directory / "data.CSV") == onesTable(values));
}

// flock(1) and flock(2), which Linux keeps apart from fcntl locks, and a
// run keep each other out: a run refuses a table that a flock holds, and a
// flock that does not wait fails while a run writes the table.
TEST_F(EndToEnd, AFlockOnTheTableAndARunKeepEachOtherOut) {
  if (CONVERTER_TOOL_IS_WINDOWS) GTEST_SKIP() << "flock is no Windows lock";
  fs::copy_file(kWorkedExample, directory / "data.O");
  const std::string older = "an older table\r\n";
  writeFile(directory / "data.CSV", older);
  const int held = ::open((directory / "data.CSV").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const Outcome refused = runTool(directory, {"data"});
  ::close(held);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.standardOutput, "");
  EXPECT_EQ(readFile(directory / "data.CSV"), older);

  fs::remove(directory / "data.O");
  FifoRun run;
  startOnAFifo(directory, kEightRows, run);
  const int other = ::open((directory / "data.CSV").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  const int locked = ::flock(other, LOCK_EX | LOCK_NB);
  const int number = errno;
  ::close(other);
  EXPECT_EQ(locked, -1);
  EXPECT_EQ(number, EWOULDBLOCK);
  EXPECT_TRUE(writeAll(run.fifo, "9\r\n"));
  ::close(run.fifo);
  const Outcome outcome = finish(run.child);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(readFile(directory / "data.CSV"), digitRows('9'));
}

// --- standard output

TEST_F(EndToEnd, AStandardOutputThatCannotBeWrittenEndsWithStatus2AfterTheWholeTable) {
  const std::string table = readFile(fs::path(CONVERTER_CASES_DIR) / "worked_example.CSV");
  fs::copy_file(kWorkedExample, directory / "data.O");
  const struct {
    const char* what;
    int (*open)();  // the descriptor to give the tool; kClosedOutput for none
  } cases[] = {
      {"closed", [] { return kClosedOutput; }},
      {"/dev/full", [] { return ::open("/dev/full", O_WRONLY); }},
      {"a pipe without a reader",
       [] {
         int ends[2];
         if (::pipe(ends) != 0) return -3;
         ::close(ends[0]);
         return ends[1];
       }},
  };
  for (const auto& c : cases) {
    fs::remove(directory / "data.CSV");
    const int output = c.open();
    ASSERT_NE(output, -3) << c.what;
    if (output < 0 && output != kClosedOutput) continue;  // no /dev/full here
    const Child child = start(directory, {"data"}, output);
    if (output >= 0) ::close(output);
    const Outcome outcome = finish(child);
    EXPECT_EQ(outcome.status, 2) << c.what;
    EXPECT_EQ(outcome.standardError, "") << c.what;
    EXPECT_EQ(readFile(directory / "data.CSV"), table) << c.what;
    EXPECT_EQ(readFile(directory / "data.O"), readFile(kWorkedExample)) << c.what;
  }
}

TEST_F(EndToEnd, AStandardOutputThatIsTheTableOrTheListingIsRefusedWithStatus1) {
  if (CONVERTER_TOOL_IS_WINDOWS) {
    // A descriptor that this process hands to wine is no Windows file whose
    // identity the tool can ask for; under wine's own redirection
    // (wine cmd /c "converter data > data.CSV") the run is refused with 1.
    GTEST_SKIP() << "standard output from a POSIX parent has no Windows file identity";
  }
  fs::copy_file(kWorkedExample, directory / "data.O");
  const std::string older = "an older table\r\n";
  const struct {
    const char* what;
    const char* target;
    int flags;
    std::string expected;  // the target's bytes afterwards
  } cases[] = {
      {"> data.CSV", "data.CSV", O_WRONLY | O_CREAT | O_TRUNC, ""},
      {">> data.CSV", "data.CSV", O_WRONLY | O_APPEND, older},
      {">> data.O", "data.O", O_WRONLY | O_APPEND, readFile(kWorkedExample)},
  };
  for (const auto& c : cases) {
    writeFile(directory / "data.CSV", older);
    const int output = ::open((directory / c.target).c_str(), c.flags, 0644);
    ASSERT_GE(output, 0) << c.what;
    const Child child = start(directory, {"data"}, output);
    ::close(output);
    const Outcome outcome = finish(child);
    EXPECT_EQ(outcome.status, 1) << c.what;
    EXPECT_EQ(readFile(directory / c.target), c.expected) << c.what;
    EXPECT_EQ(readFile(directory / "data.O"), readFile(kWorkedExample)) << c.what;
  }
}

// --- break requests at the end of a run

// How long the process pid has slept: its state letter from /proc/PID/stat
// (the field behind the parenthesised name, which may itself hold blanks
// and parentheses) and its count of voluntary context switches from
// /proc/PID/status. While the process sleeps in one wait, the letter is 'S'
// and the count stays.
struct Sleep {
  char state = '?';
  std::string switches;
  bool operator==(const Sleep&) const = default;
};
Sleep sleepOf(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  Sleep sleep;
  const std::string stat = readFile(proc + "/stat");
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd != std::string::npos && nameEnd + 2 < stat.size()) sleep.state = stat[nameEnd + 2];
  const std::string status = readFile(proc + "/status");
  const std::string key = "\nvoluntary_ctxt_switches:";
  const std::size_t at = status.find(key);
  if (at != std::string::npos) {
    sleep.switches = status.substr(at + key.size(), status.find('\n', at + 1) - at - key.size());
  }
  return sleep;
}

// Waits until the process pid waits for room in a pipe that the test keeps
// full: blocked() holds (the pipe is full, or the process has done all that
// comes before its write to it), and the process sleeps and stays in that
// one sleep for 100 ms. Nothing else keeps it asleep so long; a shorter
// sleep on the way (for another process that serves its calls, as wine's
// server does) ends and does not count.
template <typename Blocked>
bool waitUntilWaitingForThePipe(pid_t pid, Blocked blocked) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const Sleep before = sleepOf(pid);
    if (before.state == 'S' && !before.switches.empty() && blocked()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (sleepOf(pid) == before) return true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return false;
}

// The bytes that wait in the pipe or FIFO whose end is fd.
int bytesInPipe(int fd) {
  int count = -1;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// The capacity of the pipes below: the smallest one that can be set.
constexpr int kPipeCapacity = 4096;

// From the table's close on, a break is held back: a table that closes well
// always goes on to its name line and status 0.
TEST_F(EndToEnd, ABreakDuringTheTablesLastWriteOutIsHeldBackAndTheRunEndsWithItsName) {
  if (CONVERTER_TOOL_IS_WINDOWS) {
    GTEST_SKIP() << "waits for the tool's own process in a FIFO write, which wine hides";
  }
  // The table is a FIFO of 4096 bytes that the test does not read yet: its
  // first 32 write-outs fill it, and the last, at the table's close, waits.
  const std::size_t values = kPipeCapacity / 26 + 1;  // 4108 bytes, 12 of them in the last
  writeFile(directory / "data.O", onesListing(values));
  const fs::path table = directory / "data.CSV";
  ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0);
  const int reader = ::open(table.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, kPipeCapacity), kPipeCapacity);

  const Child child = start(directory, {"data"});
  const bool waiting = waitUntilWaitingForThePipe(
      child.pid, [reader] { return bytesInPipe(reader) == kPipeCapacity; });
  ::kill(child.pid, SIGINT);
  // Read the table to its end: the tool's close of the FIFO.
  ::fcntl(reader, F_SETFL, 0);
  const std::string written = drain(reader);
  const Outcome outcome = finish(child);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, "data.CSV\r\n");
  EXPECT_TRUE(written == onesTable(values)) << written.size() << " bytes";
}

// Once the table is closed a break no longer stops the run, but a stop
// request still does while standard output does not take the name line (a
// full pipe): then nothing of the line is written, and the run ends killed
// by that signal, not waiting for a reader that may never come.
TEST_F(EndToEnd, ABreakAfterTheTableIsClosedNoLongerStopsTheRunButAStopDoesUntilTheNameGoes) {
  const struct {
    int signal;
    int status;
    bool named;
  } cases[] = {{SIGINT, 0, true}, {SIGTERM, -SIGTERM, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    if (CONVERTER_TOOL_IS_WINDOWS && c.signal != SIGINT) continue;
    // Standard output is a full pipe, so the name line's write-out waits
    // until the test reads; the request comes meanwhile.
    fs::remove(directory / "data.CSV");
    writeFile(directory / "data.O", onesListing(3));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[0], F_SETPIPE_SZ, kPipeCapacity), kPipeCapacity);
    const std::string filler(kPipeCapacity, 'f');
    ASSERT_EQ(::write(ends[1], filler.data(), filler.size()), kPipeCapacity);

    const Child child = start(directory, {"data"}, ends[1]);
    ::close(ends[1]);
    // The table holds every byte only once it is sent at its close; the name
    // line comes next.
    const bool waiting = waitUntilWaitingForThePipe(
        child.pid, [this] { return readFile(directory / "data.CSV") == onesTable(3); });
    ::kill(child.pid, c.signal);
    const std::string output = drain(ends[0]);  // to the end: the tool's exit
    const Outcome outcome = finish(child);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_TRUE(output == filler + (c.named ? "data.CSV\r\n" : ""))
        << output.size() << " bytes, ending with "
        << output.substr(output.size() - std::min<std::size_t>(output.size(), 10));
    EXPECT_EQ(readFile(directory / "data.CSV"), onesTable(3));
  }
}

// The processor that this thread runs on, and the one it may run on from
// now on, until the object is gone; a child given it with shareWith runs
// there at the lowest priority (SCHED_IDLE): whenever this thread is woken,
// it runs first.
class SharedProcessor {
 public:
  SharedProcessor() {
    ok_ = ::sched_getaffinity(0, sizeof saved_, &saved_) == 0;
    const int cpu = ::sched_getcpu();
    CPU_ZERO(&only_);
    if (cpu >= 0) CPU_SET(static_cast<unsigned>(cpu), &only_);
    ok_ = ok_ && cpu >= 0 && ::sched_setaffinity(0, sizeof only_, &only_) == 0;
  }
  ~SharedProcessor() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
  SharedProcessor(const SharedProcessor&) = delete;
  SharedProcessor& operator=(const SharedProcessor&) = delete;

  bool ok() const { return ok_; }
  bool shareWith(pid_t pid) const {
    const struct sched_param none {};
    return ::sched_setaffinity(pid, sizeof only_, &only_) == 0 &&
           ::sched_setscheduler(pid, SCHED_IDLE, &none) == 0;
  }

 private:
  cpu_set_t saved_;
  cpu_set_t only_;
  bool ok_ = false;
};

// A run that prints its name ends with status 0: a stop request that comes
// once the name line is written is dropped. The request is aimed at that
// moment: the tool shares the test's processor at the lowest priority, so
// the test, woken by the name line in its pipe, sends the request before
// the tool has left that write.
TEST_F(EndToEnd, AStopThatComesOnceTheNameLineIsWrittenIsDropped) {
  if (CONVERTER_TOOL_IS_WINDOWS) {
    GTEST_SKIP() << "a POSIX signal to wine is no console event of the tool";
  }
  const SharedProcessor processor;
  if (!processor.ok()) GTEST_SKIP() << "cannot choose the processor here";
  constexpr int kRuns = 20;
  int done = 0;
  std::vector<int> others;
  for (int n = 0; n < kRuns; ++n) {
    const fs::path run = directory / std::to_string(n);
    fs::create_directory(run);
    FifoRun fifoRun;
    startOnAFifo(run, kEightRows, fifoRun);
    if (!processor.shareWith(fifoRun.child.pid)) {
      ::close(fifoRun.fifo);
      finish(fifoRun.child);
      GTEST_SKIP() << "cannot give the tool the test's processor here";
    }
    // The end of the listing: the tool goes on only once the test waits
    // for the name line.
    ::close(fifoRun.fifo);
    std::string name(10, '\0');
    std::size_t got = 0;
    while (got < name.size()) {
      const ssize_t count = ::read(fifoRun.child.stdoutFd, name.data() + got, name.size() - got);
      if (count <= 0 && errno != EINTR) break;
      if (count > 0) got += static_cast<std::size_t>(count);
    }
    ::kill(fifoRun.child.pid, SIGTERM);
    const Outcome outcome = finish(fifoRun.child);
    const bool named = got == name.size() && name + outcome.standardOutput == "data.CSV\r\n";
    EXPECT_TRUE(named) << name.substr(0, got) << outcome.standardOutput;
    EXPECT_EQ(readFile(run / "data.CSV"), digitRows('8'));
    if (named && outcome.status == 0) {
      ++done;
    } else {
      others.push_back(outcome.status);
    }
  }
  EXPECT_EQ(done, kRuns) << "statuses of the others: " << ::testing::PrintToString(others);
}

TEST_F(EndToEnd, TheBundledExampleConvertsToItsTable) {
  const fs::path examples = CONVERTER_EXAMPLES_DIR;
  fs::copy_file(examples / "sweep.O", directory / "sweep.O");
  const Outcome outcome = runTool(directory, {"sweep"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, "sweep.CSV\r\n");
  EXPECT_EQ(readFile(directory / "sweep.CSV"), readFile(examples / "sweep.CSV"));
}

}  // namespace
