// Runs the built tool as a child process (fork and exec, no shell) in a fresh
// temporary directory and compares its table, standard output and exit
// status byte for byte.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tool_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

class FixtureListing : public EndToEnd, public ::testing::WithParamInterface<std::string> {};

TEST_P(FixtureListing, ConvertsToTheExpectedTable) {
  const std::string& name = GetParam();
  const fs::path cases = CONVERTER_CASES_DIR;
  ASSERT_TRUE(fs::exists(cases / (name + ".CSV"))) << "no expected table for " << name;
  fs::copy_file(cases / (name + ".O"), directory / (name + ".O"));
  const Outcome outcome = runTool(directory, {name});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, name + ".CSV\r\n");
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

// Runs the tool on a listing fed through a FIFO, sends it signal once it has
// placed all eight cells of the listing (128 bytes passed on, 80 in its
// buffer) and sleeps in its next read, and collects it. Its table should
// then hold the 128 bytes passed on: they wait in the tool's block until
// the table is closed.
void signalWhileItWaitsForText(const fs::path& directory, int signal, Outcome& outcome) {
  const fs::path listing = directory / "data.O";
  ASSERT_EQ(::mkfifo(listing.c_str(), 0600), 0);
  const Child child = start(directory, {"data"});
  // Opening the FIFO waits for the tool to open it for reading.
  const int fifo = ::open(listing.c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  // One column, eight rows of 26 bytes.
  const std::string text = "X ...\r\n\r\nX\r\n1 2 3 4 5 6 7 8 ";
  ASSERT_EQ(::write(fifo, text.data(), text.size()), static_cast<ssize_t>(text.size()));

  // What shows that the tool is done is that it has taken all the text and
  // sleeps in its next read of the FIFO.
  const auto waitsForMoreText = [&] {
    int unread = -1;
    if (::ioctl(fifo, FIONREAD, &unread) != 0 || unread != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(child.pid) + "/stat");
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
  const bool waiting = waitsForMoreText();
  ::kill(child.pid, signal);
  outcome = finish(child);
  ::close(fifo);
  ASSERT_TRUE(waiting);
}

// The first 128 bytes of the table of the listing above.
std::string firstWriteOutOfEightRows() {
  std::string rows;
  for (char digit = '1'; digit <= '8'; ++digit) {
    rows += ' ';
    rows += digit;
    rows += ",00000000000000E+0000;\r\n";
  }
  return rows.substr(0, 128);
}

TEST_F(EndToEnd, ABreakRequestExitsWith255AndKeepsWhatWasWrittenOut) {
  Outcome outcome;
  signalWhileItWaitsForText(directory, SIGINT, outcome);
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(readFile(directory / "data.CSV"), firstWriteOutOfEightRows());
}

// SIGTERM (kill, timeout) and SIGHUP (the terminal closed) keep the same
// bytes as a break, and the run ends killed by the signal, as without a
// handler.
TEST_F(EndToEnd, AStopRequestKeepsWhatABreakKeepsAndEndsKilledByItsSignal) {
  if (CONVERTER_TOOL_IS_WINDOWS) {
    GTEST_SKIP() << "a POSIX signal to wine is no console event of the tool";
  }
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path run = directory / std::to_string(signal);
    fs::create_directory(run);
    Outcome outcome;
    signalWhileItWaitsForText(run, signal, outcome);
    EXPECT_EQ(outcome.status, -signal);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(readFile(run / "data.CSV"), firstWriteOutOfEightRows());
  }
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

// A one-column listing of count values 1 and the table it gives.
std::string onesListing(std::size_t count) {
  std::string listing = "X ...\r\n\r\nX\r\n";
  for (std::size_t i = 0; i < count; ++i) listing += "1 ";
  return listing + "\r\n";
}
std::string onesTable(std::size_t count) {
  std::string table;
  for (std::size_t i = 0; i < count; ++i) table += " 1,00000000000000E+0000;\r\n";
  return table;
}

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

TEST_F(EndToEnd, ABreakDuringTheTablesLastWriteOutExitsWith255AndPrintsNothing) {
  if (CONVERTER_TOOL_IS_WINDOWS) {
    GTEST_SKIP() << "waits for the tool's own process in a FIFO write, which wine hides";
  }
  // The table is a FIFO of 4096 bytes that the test does not read: its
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
  const Outcome outcome = finish(child);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.standardOutput, "");
  std::string written(kPipeCapacity + 1, '\0');
  const ssize_t count = ::read(reader, written.data(), written.size());
  ::close(reader);
  ASSERT_GE(count, 0);
  written.resize(static_cast<std::size_t>(count));
  EXPECT_EQ(written, onesTable(values).substr(0, kPipeCapacity));
}

TEST_F(EndToEnd, ABreakAfterTheTableIsClosedNoLongerStopsTheRun) {
  // Standard output is a full pipe, so the name line's write-out waits
  // until the test reads; the break request comes meanwhile.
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
  ::kill(child.pid, SIGINT);
  const std::string output = drain(ends[0]);  // to the end: the tool's exit
  const Outcome outcome = finish(child);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(output, filler + "data.CSV\r\n");
  EXPECT_EQ(readFile(directory / "data.CSV"), onesTable(3));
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
