#include "posix_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "textio/io_result.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace textio {
namespace {

namespace fs = std::filesystem;

class PosixPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ioResult();
    std::string pattern = (fs::temp_directory_path() / "textio_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    ioResult();
    fs::remove_all(dir);
  }

  std::string path(const char* leaf) const { return (dir / leaf).string(); }
  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir;
  PosixPlatform& platform = posixPlatform();
};

TEST_F(PosixPlatformTest, OpenForReadingRefusesDirectoriesAndMissingFiles) {
  Channel channel = -1;
  EXPECT_EQ(platform.openForReading(dir.c_str(), channel), platformFailureCode(EISDIR));
  EXPECT_EQ(platform.openForReading(path("absent").c_str(), channel), platformFailureCode(ENOENT));
  EXPECT_FALSE(fs::exists(path("absent")));  // never created
}

TEST_F(PosixPlatformTest, ReadDeliversTheBytesThenZeroAtTheEnd) {
  put(path("in"), "abc");
  Channel channel = -1;
  ASSERT_EQ(platform.openForReading(path("in").c_str(), channel), 0);
  EXPECT_FALSE(platform.isCharacterDevice(channel));
  std::uint8_t buffer[128];
  std::size_t delivered = 99;
  EXPECT_EQ(platform.read(channel, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), delivered), "abc");
  EXPECT_EQ(platform.read(channel, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(delivered, 0U);
  EXPECT_EQ(platform.release(channel), 0);
  EXPECT_EQ(platform.release(channel), platformFailureCode(EBADF));
}

TEST_F(PosixPlatformTest, CreateTruncatesAndMakesAnOrdinaryFileWithMode0666LessUmask) {
  const mode_t saved = ::umask(022);
  put(path("out"), "old and longer contents");
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting(path("out").c_str(), channel), 0);
  EXPECT_EQ(contents(path("out")), "");
  ASSERT_EQ(platform.createForWriting(path("new").c_str(), channel), 0);
  ::umask(saved);
  struct stat info {};
  ASSERT_EQ(::stat(path("new").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0644U);
}

TEST_F(PosixPlatformTest, CreateInAMissingDirectoryFails) {
  Channel channel = -1;
  EXPECT_EQ(platform.createForWriting(path("no/such/dir").c_str(), channel),
            platformFailureCode(ENOENT));
}

TEST_F(PosixPlatformTest, SameFileThroughHardAndSymbolicLinks) {
  put(path("a"), "x");
  put(path("other"), "x");
  fs::create_hard_link(path("a"), path("hard"));
  fs::create_symlink(path("a"), path("soft"));
  Channel channel = -1;
  ASSERT_EQ(platform.openForReading(path("a").c_str(), channel), 0);
  EXPECT_TRUE(platform.isSameFile(channel, path("a").c_str()));
  EXPECT_TRUE(platform.isSameFile(channel, path("hard").c_str()));
  EXPECT_TRUE(platform.isSameFile(channel, path("soft").c_str()));
  EXPECT_FALSE(platform.isSameFile(channel, path("other").c_str()));
  EXPECT_FALSE(platform.isSameFile(channel, path("absent").c_str()));
  platform.release(channel);
}

TEST_F(PosixPlatformTest, CharacterDeviceIsRecognised) {
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting("/dev/null", channel), 0);
  EXPECT_TRUE(platform.isCharacterDevice(channel));
  platform.release(channel);
}

TEST_F(PosixPlatformTest, WriterAndReaderRoundTripThroughARealFile) {
  TextWriter writer(platform);
  writer.create(LineText(path("t")));
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    writer.writeText(LineText("line "));
    writer.writeChar(static_cast<char>('a' + i));
    writer.endLine();
    expected += std::string("line ") + static_cast<char>('a' + i) + "\r\n";
  }
  writer.close();
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(contents(path("t")), expected);

  TextReader reader(platform);
  reader.open(LineText(path("t")));
  LineText line;
  for (int i = 0; i < 20; ++i) {
    reader.readLine(line);
    EXPECT_EQ(line.view(), std::string("line ") + static_cast<char>('a' + i));
  }
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(ioResult(), 0);
}

// The sizes that the reads of the FIFO test delivered, and how many there
// were, for the writer to wait on.
std::vector<ssize_t> fifoReadSizes;
std::atomic<int> fifoReads{0};

ssize_t readRecordingSizes(int fd, void* buffer, std::size_t count) {
  const ssize_t delivered = ::read(fd, buffer, count);
  fifoReadSizes.push_back(delivered);
  fifoReads.fetch_add(1);
  return delivered;
}

TEST_F(PosixPlatformTest, ReaderOnAFifoWaitsForTheWriterAndSeesItsEnd) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fifoReadSizes.clear();
  fifoReads = 0;
  const PosixSystemCalls calls = {systemCalls().open, readRecordingSizes, systemCalls().write,
                                  systemCalls().pwrite, systemCalls().close};
  PosixPlatform recording(calls);
  std::thread writerThread([name = path("fifo")] {
    const int fd = ::open(name.c_str(), O_WRONLY);
    if (fd < 0) return;
    bool complete = ::write(fd, "ab\r", 3) == 3;
    // The LF goes in only once the reader has taken the CR, so that it has
    // to refill between the two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fifoReads.load() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    complete = ::write(fd, "\ncd", 3) == 3 && complete;
    EXPECT_TRUE(complete);
    ::close(fd);
  });
  TextReader reader(recording);
  reader.open(LineText(path("fifo")));
  ASSERT_EQ(ioResult(), 0);
  LineText line;
  reader.readLine(line);
  EXPECT_EQ(line.view(), "ab");
  reader.readLine(line);
  EXPECT_EQ(line.view(), "cd");
  EXPECT_TRUE(reader.atEnd());
  writerThread.join();
  reader.close();
  EXPECT_EQ(ioResult(), 0);
  // CR and LF came in two reads, and the end in a third.
  EXPECT_EQ(fifoReadSizes, (std::vector<ssize_t>{3, 3, 0}));
}

// --- the system calls replaced: interruptions and failure numbers

// What the replaced calls of one kind do: the first `interrupted` calls fail
// with EINTR; then, while failing is set, each fails with errno = number;
// otherwise the real call is made.
struct CallScript {
  int calls = 0;
  int interrupted = 0;
  bool failing = false;
  int number = 0;

  void failWith(int n) {
    failing = true;
    number = n;
  }
  // Counts a call; returns whether it is to fail, with errno set.
  bool fails() {
    ++calls;
    if (calls <= interrupted) {
      errno = EINTR;
      return true;
    }
    if (failing) errno = number;
    return failing;
  }
};
CallScript openScript;
CallScript readScript;
CallScript writeScript;
CallScript closeScript;

int scriptedOpen(const char* name, int flags, mode_t mode) {
  return openScript.fails() ? -1 : ::open(name, flags, mode);
}
ssize_t scriptedRead(int fd, void* buffer, std::size_t count) {
  return readScript.fails() ? -1 : ::read(fd, buffer, count);
}
ssize_t scriptedWrite(int fd, const void* bytes, std::size_t count) {
  return writeScript.fails() ? -1 : ::write(fd, bytes, count);
}
ssize_t scriptedPwrite(int fd, const void* bytes, std::size_t count, off_t offset) {
  return writeScript.fails() ? -1 : ::pwrite(fd, bytes, count, offset);
}
// The descriptor is released even when the call reports a failure, as
// close(2) does after EINTR.
int scriptedClose(int fd) {
  if (!closeScript.fails()) return ::close(fd);
  const int number = errno;
  ::close(fd);
  errno = number;
  return -1;
}
const PosixSystemCalls kScriptedCalls = {scriptedOpen, scriptedRead, scriptedWrite, scriptedPwrite,
                                         scriptedClose};

class PosixSystemCallTest : public PosixPlatformTest {
 protected:
  void SetUp() override {
    PosixPlatformTest::SetUp();
    openScript = readScript = writeScript = closeScript = CallScript{};
  }

  PosixPlatform scripted{kScriptedCalls};
};

TEST_F(PosixSystemCallTest, InterruptedOpenReadWritesAndWriteAtAreRetriedButCloseIsNot) {
  put(path("in"), "abc");
  openScript.interrupted = 3;
  readScript.interrupted = 2;
  writeScript.interrupted = 4;
  closeScript.interrupted = 1;

  Channel in = -1;
  ASSERT_EQ(scripted.openForReading(path("in").c_str(), in), 0);
  EXPECT_EQ(openScript.calls, 4);
  std::uint8_t buffer[128];
  std::size_t delivered = 0;
  EXPECT_EQ(scripted.read(in, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), delivered), "abc");
  EXPECT_EQ(readScript.calls, 3);

  Channel out = -1;
  ASSERT_EQ(scripted.createForWriting(path("out").c_str(), out), 0);
  EXPECT_EQ(openScript.calls, 5);
  std::size_t taken = 0;
  EXPECT_EQ(scripted.write(out, buffer, delivered, taken), 0);
  EXPECT_EQ(taken, 3U);
  EXPECT_EQ(writeScript.calls, 5);
  // writeAt puts its bytes at the offset and leaves the channel's position
  // where it was, so the next write goes on after "abc".
  writeScript.interrupted = 6;
  const std::uint8_t xy[] = {'X', 'Y'};
  EXPECT_EQ(scripted.writeAt(out, 1, xy, sizeof xy, taken), 0);
  EXPECT_EQ(taken, 2U);
  EXPECT_EQ(writeScript.calls, 7);
  EXPECT_EQ(scripted.write(out, buffer, 1, taken), 0);

  // An interrupted close has released the descriptor all the same: it is
  // reported as done and not tried again, which could release a descriptor
  // opened meanwhile under the same number.
  EXPECT_EQ(scripted.release(out), 0);
  EXPECT_EQ(closeScript.calls, 1);
  EXPECT_EQ(scripted.release(in), 0);
  EXPECT_EQ(closeScript.calls, 2);
  EXPECT_EQ(contents(path("out")), "aXYa");
}

TEST_F(PosixSystemCallTest, FailureNumbersBecomeCodesAboveTheTextLayersOwn) {
  put(path("in"), "abc");
  Channel in = -1;
  ASSERT_EQ(scripted.openForReading(path("in").c_str(), in), 0);
  const struct {
    int number;
    int code;
  } cases[] = {
      {EIO, 1000 + EIO},
      {EISCONN, 1000 + EISCONN},  // 106 on Linux, the text layer's "not a number"
      {101, 1101},
      {105, 1105},
      {31766, 32766},  // the largest number that keeps its own code
      {31767, 32767},  // from here on, one code for all
      {40000, 32767},
      {70000, 32767},
      {0, 32767},  // a failure that does not say what failed
  };
  for (const auto& c : cases) {
    readScript.failWith(c.number);
    std::uint8_t buffer[128];
    std::size_t delivered = 99;
    EXPECT_EQ(scripted.read(in, buffer, sizeof buffer, delivered), c.code) << c.number;
    EXPECT_EQ(delivered, 0U) << c.number;
  }
  // The same mapping for every kind of call.
  writeScript.failWith(ENOSPC);
  std::size_t taken = 99;
  const std::uint8_t byte = 'x';
  EXPECT_EQ(scripted.write(in, &byte, 1, taken), 1000 + ENOSPC);
  openScript.failWith(EACCES);
  Channel other = -1;
  EXPECT_EQ(scripted.createForWriting(path("out").c_str(), other), 1000 + EACCES);
  closeScript.failWith(EIO);
  EXPECT_EQ(scripted.release(in), 1000 + EIO);
}

TEST_F(PosixPlatformTest, ArgumentTextIsTheRecordedWordsJoinedByBlanks) {
  const char* words[] = {"data", "more"};
  PosixPlatform own;
  own.setArguments(2, words);
  std::string joined;
  own.argumentText().forEachByte([&](std::uint8_t b) {
    joined += static_cast<char>(b);
    return true;
  });
  EXPECT_EQ(joined, "data more");
}

void breakForTest() {
  const char message[] = "break seen\n";
  const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
  posixPlatform().exitNow(written > 0 ? 255 : 1);
}

TEST(PosixPlatformDeathTest, BreakRequestRunsTheHandlerWhichEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  EXPECT_EXIT(
      {
        posixPlatform().setBreakHandler(breakForTest);
        std::raise(SIGINT);
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(255), "break seen");
}

TEST(PosixPlatformDeathTest, HeldBreakRequestRunsTheHandlerOnlyWhenReleased) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  EXPECT_EXIT(
      {
        posixPlatform().setBreakHandler(breakForTest);
        posixPlatform().holdBreak();
        std::raise(SIGINT);
        const char message[] = "still running\n";
        if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) std::_Exit(2);
        posixPlatform().releaseBreak();
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(255), "still running\nbreak seen");
}

void stopForTest() {
  const char message[] = "stop seen\n";
  if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) std::_Exit(2);
}

// A stop request runs the handler even while the break is held, and the
// process then ends killed by the request's own signal; a signal that was
// ignored when the handler was set stays ignored.
TEST(PosixPlatformDeathTest, StopRequestRunsTheHandlerAndEndsTheProcessByItsSignal) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  // SIGQUIT too, but its default action leaves a core file.
  for (const int signal : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          posixPlatform().setBreakHandler(breakForTest);
          posixPlatform().setStopHandler(stopForTest);
          posixPlatform().holdBreak();
          std::raise(signal);
          std::_Exit(1);
        },
        ::testing::KilledBySignal(signal), "stop seen")
        << signal;
  }
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        posixPlatform().setStopHandler(stopForTest);
        std::raise(SIGHUP);
        const char message[] = "still running\n";
        if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) std::_Exit(2);
        std::raise(SIGTERM);
        std::_Exit(1);
      },
      ::testing::KilledBySignal(SIGTERM), "still running\nstop seen");
}

TEST(PosixPlatformDeathTest, ClosedStandardChannelsAreOccupiedSoThatNoFileTakesTheirNumber) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  EXPECT_EXIT(
      {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        PosixPlatform own;
        own.occupyClosedStandardChannels();
        Channel channel = -1;
        const bool opened = own.openForReading("/dev/null", channel) == 0;
        const std::uint8_t byte = 'x';
        std::size_t taken = 0;
        const bool writeFails =
            own.write(STDOUT_FILENO, &byte, 1, taken) == platformFailureCode(EBADF);
        std::_Exit(opened && channel > STDERR_FILENO && writeFails ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PosixPlatformDeathTest, WriteToAPipeWithoutReaderFailsWithEpipe) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  EXPECT_EXIT(
      {
        posixPlatform().setBreakHandler(breakForTest);
        int ends[2];
        if (::pipe(ends) != 0) std::_Exit(2);
        ::close(ends[0]);
        const std::uint8_t byte = 'x';
        std::size_t taken = 0;
        std::_Exit(
            posixPlatform().write(ends[1], &byte, 1, taken) == platformFailureCode(EPIPE) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace textio
