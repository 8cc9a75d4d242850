#include "win32_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>

#include "temporary_folder.h"
#include "textio/io_result.h"
#include "win32_console.h"

namespace textio {
namespace {

namespace fs = std::filesystem;

// The platform's code for a GetLastError() value.
int code(DWORD systemCode) {
  return platformFailureCode(systemCode);
}

class Win32PlatformTest : public ::testing::Test {
 protected:
  // The UTF-8 name of leaf in the test's directory, as the platform takes it.
  // Joined as bytes, so that leaf may be invalid UTF-8.
  std::string path(const std::string& leaf) const {
    const std::u8string text = dir.u8string();
    return std::string(text.begin(), text.end()) + "\\" + leaf;
  }
  void put(const std::string& leaf, const std::string& bytes) const {
    std::ofstream(dir / leaf, std::ios::binary) << bytes;
  }
  std::string contents(const std::string& leaf) const {
    std::ifstream in(dir / leaf, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  test_support::TemporaryFolder folder{"textio_test"};
  const fs::path& dir = folder.path();
  Win32Platform& platform = win32Platform();
};

TEST_F(Win32PlatformTest, OpenForReadingRefusesDirectoriesAndMissingFilesWithPlatformCodes) {
  Channel channel = -1;
  EXPECT_EQ(platform.openForReading(path("").c_str(), channel), code(ERROR_ACCESS_DENIED));
  EXPECT_EQ(platform.openForReading(path("absent").c_str(), channel), code(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(platform.openForReading(path("no\\such\\dir").c_str(), channel),
            code(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(fs::exists(dir / "absent"));  // never created
}

TEST_F(Win32PlatformTest, ReadDeliversTheBytesThenZeroAtTheEnd) {
  put("data", std::string(200, 'a') + "bc");
  Channel channel = -1;
  ASSERT_EQ(platform.openForReading(path("data").c_str(), channel), 0);
  EXPECT_FALSE(platform.isCharacterDevice(channel));
  std::uint8_t buffer[128];
  std::size_t delivered = 999;
  ASSERT_EQ(platform.read(channel, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(delivered, 128u);
  ASSERT_EQ(platform.read(channel, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(delivered, 74u);
  EXPECT_EQ(buffer[73], 'c');
  ASSERT_EQ(platform.read(channel, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(delivered, 0u);
  EXPECT_EQ(platform.release(channel), 0);
}

TEST_F(Win32PlatformTest, AListingOpenForReadingCanStillBeWrittenByOthers) {
  put("data", "old");
  Channel channel = -1;
  ASSERT_EQ(platform.openForReading(path("data").c_str(), channel), 0);
  const HANDLE writer =
      ::CreateFileW((dir / "data").c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  ::CloseHandle(writer);
  EXPECT_EQ(platform.release(channel), 0);
}

TEST_F(Win32PlatformTest, CreateKeepsTheBytesUntilEmptiedAndKeepsOtherWritersOut) {
  put("old", "previous contents");
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting(path("old").c_str(), channel), 0);
  EXPECT_EQ(contents("old"), "previous contents");
  // A second run on the same table is refused while this one holds it.
  Channel second = -1;
  EXPECT_EQ(platform.createForWriting(path("old").c_str(), second), code(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(platform.lockForWriting(channel), 0);
  EXPECT_EQ(platform.emptyFile(channel), 0);
  EXPECT_EQ(platform.release(channel), 0);
  EXPECT_EQ(contents("old"), "");
  ASSERT_EQ(platform.createForWriting(path("new").c_str(), channel), 0);
  EXPECT_EQ(platform.release(channel), 0);
  EXPECT_EQ(contents("new"), "");
  EXPECT_EQ(platform.createForWriting(path("").c_str(), channel), code(ERROR_ACCESS_DENIED));
}

TEST_F(Win32PlatformTest, WriteReportsTheBytesTakenAndAppends) {
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting(path("out").c_str(), channel), 0);
  const std::uint8_t bytes[] = {'1', ';', '\r', '\n', 0x1A};
  std::size_t taken = 0;
  ASSERT_EQ(platform.write(channel, bytes, sizeof bytes, taken), 0);
  EXPECT_EQ(taken, sizeof bytes);
  ASSERT_EQ(platform.write(channel, bytes, 2, taken), 0);
  EXPECT_EQ(taken, 2u);
  EXPECT_EQ(platform.release(channel), 0);
  EXPECT_EQ(contents("out"), std::string("1;\r\n\x1A"
                                         "1;",
                                         7));
}

TEST_F(Win32PlatformTest, WriteAtPutsTheBytesAtTheOffset) {
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting(path("out").c_str(), channel), 0);
  const std::uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  std::size_t taken = 0;
  ASSERT_EQ(platform.writeAt(channel, 0, bytes, sizeof bytes, taken), 0);
  EXPECT_EQ(taken, sizeof bytes);
  ASSERT_EQ(platform.writeAt(channel, 2, bytes, 2, taken), 0);
  EXPECT_EQ(taken, 2u);
  // Beyond the end: the gap reads as zeros.
  ASSERT_EQ(platform.writeAt(channel, 8, bytes + 5, 1, taken), 0);
  EXPECT_EQ(platform.release(channel), 0);
  EXPECT_EQ(contents("out"), std::string("ababef\0\0f", 9));
}

TEST_F(Win32PlatformTest, CutBackKeepsTheFirstBytesOfTheFileAndLeavesDevicesAlone) {
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting(path("out").c_str(), channel), 0);
  const std::uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  std::size_t taken = 0;
  ASSERT_EQ(platform.writeAt(channel, 0, bytes, sizeof bytes, taken), 0);
  EXPECT_EQ(platform.cutBack(channel, 4), 0);
  // The next write-out at the cut goes on where the kept bytes end.
  ASSERT_EQ(platform.writeAt(channel, 4, bytes, 1, taken), 0);
  EXPECT_EQ(platform.cutBack(channel, std::numeric_limits<std::uint64_t>::max()),
            code(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(platform.release(channel), 0);
  EXPECT_EQ(contents("out"), "abcda");
  ASSERT_EQ(platform.createForWriting("NUL", channel), 0);
  EXPECT_EQ(platform.cutBack(channel, 0), 0);
  EXPECT_EQ(platform.release(channel), 0);
}

// A file that another process keeps others from reading is held, as a run
// holds its table.
TEST_F(Win32PlatformTest, LookAtFileTellsAFileOpenedWithoutSharingAsHeld) {
  put("held", "abc");
  const HANDLE holder = ::CreateFileW((dir / "held").c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const FileLook held = platform.lookAtFile(path("held").c_str(), -1);
  EXPECT_EQ(held.kind, FileLook::Kind::kFile);
  EXPECT_TRUE(held.held);
  EXPECT_EQ(held.code, 0);
  ::CloseHandle(holder);
}

TEST_F(Win32PlatformTest, AFailedTransferReportsAPlatformCode) {
  put("data", "abc");
  Channel channel = -1;
  ASSERT_EQ(platform.openForReading(path("data").c_str(), channel), 0);
  const std::uint8_t bytes[] = {'x'};
  std::size_t taken = 7;
  EXPECT_EQ(platform.write(channel, bytes, 1, taken), code(ERROR_ACCESS_DENIED));
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(platform.release(channel), 0);
  EXPECT_EQ(platform.release(channel), code(ERROR_INVALID_HANDLE));
}

TEST_F(Win32PlatformTest, APipeWhoseWriterHasGoneIsTheEndOfTheData) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(writeEnd, "xy", 2, &written, nullptr));
  ::CloseHandle(writeEnd);
  const Channel channel = static_cast<Channel>(reinterpret_cast<std::intptr_t>(readEnd));
  std::uint8_t buffer[128];
  std::size_t delivered = 0;
  ASSERT_EQ(platform.read(channel, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(delivered, 2u);
  EXPECT_EQ(platform.read(channel, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(delivered, 0u);
  EXPECT_FALSE(platform.isCharacterDevice(channel));
  EXPECT_EQ(platform.release(channel), 0);
}

TEST_F(Win32PlatformTest, TheNullDeviceIsACharacterDevice) {
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting("NUL", channel), 0);
  EXPECT_TRUE(platform.isCharacterDevice(channel));
  EXPECT_EQ(platform.release(channel), 0);
}

TEST_F(Win32PlatformTest, IsSameFileFindsTheFileUnderEveryNameAndNoOther) {
  put("a", "listing");
  put("other", "listing");
  fs::create_hard_link(dir / "a", dir / "hard");
  Channel a = -1;
  ASSERT_EQ(platform.openForReading(path("a").c_str(), a), 0);
  // "A": names ignore case.
  for (const char* leaf : {"a", "hard", "A", "other"}) {
    Channel channel = -1;
    ASSERT_EQ(platform.openForReading(path(leaf).c_str(), channel), 0) << leaf;
    EXPECT_EQ(platform.isSameFile(a, channel), std::string(leaf) != "other") << leaf;
    EXPECT_EQ(platform.release(channel), 0);
  }
  // The table opened through a link to the listing is the listing.
  Channel table = -1;
  ASSERT_EQ(platform.createForWriting(path("hard").c_str(), table), 0);
  EXPECT_TRUE(platform.isSameFile(a, table));
  EXPECT_EQ(platform.release(table), 0);
  EXPECT_EQ(contents("a"), "listing");
  Channel device = -1;
  ASSERT_EQ(platform.createForWriting("NUL", device), 0);
  EXPECT_FALSE(platform.isSameFile(device, device));  // no identity: no file
  EXPECT_EQ(platform.release(device), 0);
  EXPECT_EQ(platform.release(a), 0);
}

TEST_F(Win32PlatformTest, NamesAreUtf8AndAnInvalidSequenceFailsWithACode) {
  // "été.O" in UTF-8 reaches the system as three UTF-16 units and ".O".
  const std::string name = "\xC3\xA9t\xC3\xA9.O";
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting(path(name).c_str(), channel), 0);
  EXPECT_EQ(platform.release(channel), 0);
  EXPECT_TRUE(fs::exists(dir / fs::path(L"\u00E9t\u00E9.O")));
  ASSERT_EQ(platform.openForReading(path(name).c_str(), channel), 0);
  EXPECT_EQ(platform.release(channel), 0);

  const int invalid = code(ERROR_NO_UNICODE_TRANSLATION);
  for (const char* bad : {"\xFF.O", "\xC3.O", "a\x80", "\xE2\x82"}) {
    EXPECT_EQ(platform.openForReading(path(bad).c_str(), channel), invalid);
    EXPECT_EQ(platform.createForWriting(path(bad).c_str(), channel), invalid);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(Win32PlatformTest, ANameLongerThanTheSystemTakesFailsWithACode) {
  Channel channel = -1;
  const std::string tooLong(MAX_PATH, 'n');
  EXPECT_EQ(platform.openForReading(tooLong.c_str(), channel), code(ERROR_FILENAME_EXCED_RANGE));
}

// The argument text that the command line gives, bytes as the word rule sees them.
std::string argumentsOf(const wchar_t* commandLine) {
  static Win32Platform platform;  // large: one for all cases
  platform.setCommandLine(commandLine);
  std::string text;
  platform.argumentText().forEachByte([&](std::uint8_t byte) {
    text += static_cast<char>(byte);
    return true;
  });
  return text;
}

struct CommandLineCase {
  const wchar_t* commandLine;
  const char* argumentText;
};

TEST(Win32ArgumentText, TheProgramsNameIsSkippedAndTheRestKeptRaw) {
  const CommandLineCase cases[] = {
      {L"converter data", " data"},
      {L"converter\tdata more", "\tdata more"},
      {L"converter", ""},
      {L"", ""},
      // A quoted name runs to the blank after its closing quote.
      {L"\"C:\\Program Files\\converter.exe\" data", " data"},
      {L"\"C:\\my dir\"\\converter.exe data", " data"},
      {L"\"a b\"c d", " d"},
      {L"\"unclosed name data", ""},
      // Backslashes are ordinary characters in the name, even before a quote.
      {L"C:\\tools\\converter.exe data", " data"},
      {L"\"C:\\tools\\\" data\" rest", " data\" rest"},
      // The arguments keep their quotes and backslashes.
      {L"converter \"my file\"", " \"my file\""},
      {L"converter  \\\"a\\\\ b", "  \\\"a\\\\ b"},
      // UTF-16 becomes UTF-8: "été", and U+1F600 from a surrogate pair.
      {L"converter \u00E9t\u00E9", " \xC3\xA9t\xC3\xA9"},
      {L"converter \U0001F600", " \xF0\x9F\x98\x80"},
  };
  for (const CommandLineCase& c : cases) {
    EXPECT_EQ(argumentsOf(c.commandLine), c.argumentText);
  }
}

TEST(Win32ArgumentText, TheProgramsOwnCommandLineIsTaken) {
  // This program is started with its name and a filter argument.
  prepareProcess(0, nullptr);
  std::string text;
  win32Platform().argumentText().forEachByte([&](std::uint8_t byte) {
    text += static_cast<char>(byte);
    return true;
  });
  EXPECT_NE(text.find(" --gtest_filter="), std::string::npos) << text;
  EXPECT_EQ(text.find("textio_tests"), std::string::npos) << text;
}

}  // namespace
}  // namespace textio

namespace textio {
namespace {

bool releaseCalled = false;
std::atomic<DWORD> runThreadOfTest{0};  // the thread that set the handlers

// The break action of the death tests: 255 when the run had reached
// releaseBreak and the action runs on the run's own thread, never on the
// handler's.
void endByBreak() {
  const bool onTheRunsThread = ::GetCurrentThreadId() == runThreadOfTest;
  win32Platform().exitNow(releaseCalled && onTheRunsThread ? 255 : 254);
}

// Delivers an event as the system does: on a thread of its own.
void deliver(DWORD event) {
  std::thread([event] { handleConsoleEvent(event); }).detach();
}

TEST(Win32BreakDeathTest, ARequestHeldBackEndsTheRunOnlyAtRelease) {
  EXPECT_EXIT(
      {
        runThreadOfTest = ::GetCurrentThreadId();
        Win32Platform& platform = win32Platform();
        platform.setBreakHandler(endByBreak);
        platform.holdBreak();
        platform.holdBreak();  // holding does not nest
        deliver(CTRL_C_EVENT);
        ::Sleep(200);  // time for the handler thread to run, were it not held back
        releaseCalled = true;
        platform.releaseBreak();
        platform.exitNow(3);  // the break ends the run before this
      },
      ::testing::ExitedWithCode(255), "");
}

// A pipe that nobody writes (blocked: a read waits forever) or nobody reads
// and that is full (a write waits forever).
struct BlockedPipe {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  Channel channel(bool reading) const {
    return static_cast<Channel>(reinterpret_cast<std::intptr_t>(reading ? readEnd : writeEnd));
  }
};

// The run's thread waits in a read or a write of a pipe that never ends,
// for ever but for the request.
[[noreturn]] void waitInAPipe(bool reading) {
  BlockedPipe pipe;
  if (!::CreatePipe(&pipe.readEnd, &pipe.writeEnd, nullptr, 4096)) ::ExitProcess(5);
  std::uint8_t bytes[4096] = {};
  std::size_t moved = 0;
  for (;;) {
    const int code = reading
                         ? win32Platform().read(pipe.channel(true), bytes, sizeof bytes, moved)
                         : win32Platform().write(pipe.channel(false), bytes, sizeof bytes, moved);
    if (code != 0) ::ExitProcess(6);
  }
}

// The handler stops no thread: the run's thread, waiting in a read or a
// write, is woken and ends the run itself.
TEST(Win32BreakDeathTest, ARequestEndsARunThatWaitsInAReadOrAWrite) {
  for (const bool reading : {true, false}) {
    EXPECT_EXIT(
        {
          releaseCalled = true;
          runThreadOfTest = ::GetCurrentThreadId();
          win32Platform().setBreakHandler(endByBreak);
          deliver(CTRL_C_EVENT);
          waitInAPipe(reading);
        },
        ::testing::ExitedWithCode(255), "")
        << reading;
  }
}

std::atomic<DWORD> stopThread{0};  // the thread that ran the stop action

void recordStop() {
  stopThread = ::GetCurrentThreadId();
}

// Closing the console, logging off and shutting down run the stop action on
// the run's thread, even while the break is held, and leave the rest to the
// system (FALSE), which ends the process.
TEST(Win32BreakDeathTest, AStopEventRunsTheStopActionOnTheRunsThreadAndIsLeftToTheSystem) {
  const DWORD events[] = {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT};
  for (const DWORD event : events) {
    EXPECT_EXIT(
        {
          Win32Platform& platform = win32Platform();
          platform.setBreakHandler(endByBreak);
          platform.setStopHandler(recordStop);
          platform.holdBreak();
          const DWORD run = ::GetCurrentThreadId();
          std::thread([event, run] {
            const bool leftToTheSystem = handleConsoleEvent(event) == FALSE;
            ::ExitProcess(leftToTheSystem && stopThread == run ? 7 : 8);
          }).detach();
          waitInAPipe(true);
        },
        ::testing::ExitedWithCode(7), "")
        << event;
  }
}

// With a break action alone a stop event has none to run, and an event that
// is neither a break nor a stop is no request: both are left to the system.
TEST(Win32BreakDeathTest, EventsThatNoActionServesAreLeftToTheSystem) {
  EXPECT_EXIT(
      {
        win32Platform().setBreakHandler(endByBreak);
        ::ExitProcess(handleConsoleEvent(CTRL_CLOSE_EVENT) == FALSE ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(
      {
        win32Platform().setBreakHandler(endByBreak);
        win32Platform().setStopHandler(recordStop);
        const DWORD neither = 3;  // between the break and the stop events
        const bool leftToTheSystem = handleConsoleEvent(neither) == FALSE;
        win32Platform().lockForWriting(0);  // where the run would act on a request
        ::ExitProcess(leftToTheSystem && stopThread == 0 ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
}

std::atomic<int> handlersAnswer{-1};  // what handleConsoleEvent returned

// The break action of a run that waits for the handler to return: 255 when
// it reported the break handled, so that the system leaves the process to
// the run.
void endWithTheHandlersAnswer() {
  while (handlersAnswer == -1) ::Sleep(1);
  win32Platform().exitNow(handlersAnswer == TRUE ? 255 : 254);
}

TEST(Win32BreakDeathTest, ABreakEventIsReportedHandled) {
  const DWORD events[] = {CTRL_C_EVENT, CTRL_BREAK_EVENT};
  for (const DWORD event : events) {
    EXPECT_EXIT(
        {
          win32Platform().setBreakHandler(endWithTheHandlersAnswer);
          std::thread([event] { handlersAnswer = handleConsoleEvent(event); }).detach();
          waitInAPipe(true);
        },
        ::testing::ExitedWithCode(255), "")
        << event;
  }
  // Held back, too: the run goes on and acts on it at release.
  EXPECT_EXIT(
      {
        win32Platform().setBreakHandler(endByBreak);
        win32Platform().holdBreak();
        ::ExitProcess(handleConsoleEvent(CTRL_C_EVENT) == TRUE ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
}

// The run's thread waits on an event that nobody sets, which no cancel of a
// read or write wakes, for longer than the handler waits for it; then it
// ends the process with 9.
[[noreturn]] void waitWhereNoCancelWakes() {
  const HANDLE never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::WaitForSingleObject(never, 5 * Win32Console::kTakeWaitMilliseconds);
  ::ExitProcess(9);
}

// The break action of a run that never takes the request: 255 on the
// handler's thread.
void endByBreakOffTheRunsThread() {
  win32Platform().exitNow(::GetCurrentThreadId() != runThreadOfTest ? 255 : 254);
}

TEST(Win32BreakDeathTest, TheHandlerActsForARunStuckInAWaitThatNoCancelWakes) {
  EXPECT_EXIT(
      {
        runThreadOfTest = ::GetCurrentThreadId();
        win32Platform().setBreakHandler(endByBreakOffTheRunsThread);
        deliver(CTRL_C_EVENT);
        waitWhereNoCancelWakes();
      },
      ::testing::ExitedWithCode(255), "");
  // A stop: the handler runs the stop action itself, then leaves the event
  // to the system.
  EXPECT_EXIT(
      {
        win32Platform().setStopHandler(recordStop);
        std::thread([] {
          const bool leftToTheSystem = handleConsoleEvent(CTRL_CLOSE_EVENT) == FALSE;
          ::ExitProcess(leftToTheSystem && stopThread == ::GetCurrentThreadId() ? 7 : 8);
        }).detach();
        waitWhereNoCancelWakes();
      },
      ::testing::ExitedWithCode(7), "");
}

// On Windows a second call on a synchronous handle waits for the first, so
// a handler that acts beside a run blocked in a read or write of a channel
// must skip that channel. Marking it busy stands for the blocked call (a
// pipe's call is woken by a cancel under wine); the pipe holds a byte and
// has room, so a call that is not skipped returns at once.
TEST(Win32BreakDeathTest, AChannelThatTheRunsThreadIsBlockedOnIsSkipped) {
  EXPECT_EXIT(
      {
        Win32Platform& platform = win32Platform();
        platform.setBreakHandler(endByBreak);
        BlockedPipe pipe;
        if (!::CreatePipe(&pipe.readEnd, &pipe.writeEnd, nullptr, 4096)) ::ExitProcess(5);
        std::uint8_t byte = 'x';
        std::size_t moved = 0;
        if (platform.write(pipe.channel(false), &byte, 1, moved) != 0) ::ExitProcess(6);
        int skipped = 0;  // a bit for each call of another thread that was skipped
        for (const bool reading : {true, false}) {
          const Channel channel = pipe.channel(reading);
          const Win32Console::BusyScope busy(processConsole(), channel);
          std::thread([&] {
            const int result = reading ? platform.read(channel, &byte, 1, moved)
                                       : platform.write(channel, &byte, 1, moved);
            if (result == code(ERROR_BUSY) && moved == 0) skipped |= reading ? 1 : 2;
          }).join();
        }
        // The run's own call, and another thread's once the run has left
        // the call, are made.
        const bool runsOwnMade = platform.write(pipe.channel(false), &byte, 1, moved) == 0;
        bool othersMade = false;
        std::thread([&] {
          othersMade = platform.read(pipe.channel(true), &byte, 1, moved) == 0;
        }).join();
        ::ExitProcess(skipped == 3 && runsOwnMade && othersMade ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace textio
