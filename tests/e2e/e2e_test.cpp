// Runs the built tool as a child process (fork and exec, no shell) in a fresh
// temporary directory and compares its table, standard output and exit
// status byte for byte.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Reads fd to its end and closes it.
std::string drain(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count > 0) {
      bytes.append(chunk, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return bytes;
}

// A started run of the tool.
struct Child {
  pid_t pid = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
};

struct Outcome {
  int status = -1000;  // the exit status, or minus the signal that ended it
  std::string standardOutput;
  std::string standardError;
};

// Starts the tool in directory with the given arguments (the program's name
// not among them); its standard input is /dev/null.
Child start(const fs::path& directory, const std::vector<std::string>& arguments) {
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(CONVERTER_TOOL));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0 ||
        ::chdir(directory.c_str()) != 0) {
      ::_exit(120);
    }
    ::close(out[0]);
    ::close(err[0]);
    ::execv(CONVERTER_TOOL, argv.data());
    ::_exit(121);
  }
  ::close(out[1]);
  ::close(err[1]);
  return {pid, out[0], err[0]};
}

Outcome finish(const Child& child) {
  Outcome outcome;
  outcome.standardOutput = drain(child.stdoutFd);
  outcome.standardError = drain(child.stderrFd);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.status = -WTERMSIG(status);
  return outcome;
}

Outcome runTool(const fs::path& directory, const std::vector<std::string>& arguments) {
  return finish(start(directory, arguments));
}

// The names of the entries of directory, sorted.
std::vector<std::string> entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "converter-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }

  fs::path directory;
};

// A fixture listing cases/<name>.O converted under the base name <name>.
struct FixtureCase {
  const char* name;
};

class FixtureListing : public EndToEnd, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(FixtureListing, ConvertsToTheExpectedTable) {
  const std::string name = GetParam().name;
  const fs::path cases = CONVERTER_CASES_DIR;
  fs::copy_file(cases / (name + ".O"), directory / (name + ".O"));
  const Outcome outcome = runTool(directory, {name});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, name + ".CSV\r\n");
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(readFile(directory / (name + ".CSV")), readFile(cases / (name + ".CSV")));
}

INSTANTIATE_TEST_SUITE_P(Cases, FixtureListing,
                         ::testing::Values(FixtureCase{"worked_example"},
                                           FixtureCase{"no_final_line_end"},
                                           FixtureCase{"extra_value"}, FixtureCase{"comma_token"},
                                           FixtureCase{"separators"}, FixtureCase{"empty_data"},
                                           FixtureCase{"only_line_ends"}, FixtureCase{"full_rows"},
                                           FixtureCase{"signed_zeros"}, FixtureCase{"eof_mark"},
                                           FixtureCase{"one_column"}, FixtureCase{"subnormal"},
                                           FixtureCase{"beyond_double"},
                                           FixtureCase{"no_header_marker"},
                                           FixtureCase{"seven_columns"}),
                         [](const ::testing::TestParamInfo<FixtureCase>& param) {
                           return std::string(param.param.name);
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
    EXPECT_EQ(outcome.status, 100);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, "");
  }
  EXPECT_EQ(entries(directory), std::vector<std::string>{"data.O"});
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

TEST_F(EndToEnd, ABreakRequestExitsWith255AndKeepsWhatWasWrittenOut) {
  const fs::path listing = directory / "data.O";
  ASSERT_EQ(::mkfifo(listing.c_str(), 0600), 0);
  const Child child = start(directory, {"data"});
  // Opening the FIFO waits for the tool to open it for reading.
  const int fifo = ::open(listing.c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  // One column, eight rows of 26 bytes: the table's first 128 bytes are
  // written out, the other 80 stay in its buffer.
  const std::string text = "X ...\r\n\r\nX\r\n1 2 3 4 5 6 7 8 ";
  ASSERT_EQ(::write(fifo, text.data(), text.size()), static_cast<ssize_t>(text.size()));

  const fs::path table = directory / "data.CSV";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::error_code ignored;
  while (!(fs::exists(table) && fs::file_size(table, ignored) >= 128) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Whether the tool still places the last cells or already waits in a read
  // of the FIFO for the next token, nothing more reaches the table.
  ::kill(child.pid, SIGINT);
  const Outcome outcome = finish(child);
  ::close(fifo);

  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.standardOutput, "");
  std::string rows;
  for (char digit = '1'; digit <= '8'; ++digit) {
    rows += ' ';
    rows += digit;
    rows += ",00000000000000E+0000;\r\n";
  }
  EXPECT_EQ(readFile(table), rows.substr(0, 128));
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
