#include "win32_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "temporary_folder.h"
#include "textio/io_result.h"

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
  Channel writer = -1;
  EXPECT_EQ(platform.createForWriting(path("data").c_str(), writer), 0);
  EXPECT_EQ(platform.release(writer), 0);
  EXPECT_EQ(platform.release(channel), 0);
}

TEST_F(Win32PlatformTest, CreateMakesAnEmptyFileOrEmptiesAnExistingOne) {
  put("old", "previous contents");
  for (const char* leaf : {"old", "new"}) {
    Channel channel = -1;
    ASSERT_EQ(platform.createForWriting(path(leaf).c_str(), channel), 0) << leaf;
    EXPECT_EQ(platform.release(channel), 0);
    EXPECT_EQ(contents(leaf), "") << leaf;
  }
  Channel channel = -1;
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
  Channel channel = -1;
  ASSERT_EQ(platform.openForReading(path("a").c_str(), channel), 0);
  EXPECT_TRUE(platform.isSameFile(channel, path("a").c_str()));
  EXPECT_TRUE(platform.isSameFile(channel, path("hard").c_str()));
  EXPECT_TRUE(platform.isSameFile(channel, path("A").c_str()));  // names ignore case
  EXPECT_FALSE(platform.isSameFile(channel, path("other").c_str()));
  EXPECT_FALSE(platform.isSameFile(channel, path("absent").c_str()));
  EXPECT_FALSE(platform.isSameFile(channel, path("").c_str()));  // the directory
  EXPECT_FALSE(platform.isSameFile(channel, "\xFF"));
  // A table created beside the listing is another file.
  Channel table = -1;
  ASSERT_EQ(platform.createForWriting(path("a.CSV").c_str(), table), 0);
  EXPECT_TRUE(platform.isSameFile(table, path("a.CSV").c_str()));
  EXPECT_FALSE(platform.isSameFile(channel, path("a.CSV").c_str()));
  EXPECT_EQ(platform.release(table), 0);
  EXPECT_EQ(platform.release(channel), 0);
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

// The break action of the death tests: its status tells whether the run had
// reached releaseBreak.
void endByBreak() {
  win32Platform().exitNow(releaseCalled ? 255 : 254);
}

// Delivers Ctrl+C as the system does: on a thread of its own.
void requestBreak() {
  std::thread([] { Win32Platform::handleConsoleEvent(CTRL_C_EVENT); }).detach();
}

TEST(Win32BreakDeathTest, ARequestHeldBackEndsTheRunOnlyAtRelease) {
  EXPECT_EXIT(
      {
        Win32Platform& platform = win32Platform();
        platform.setBreakHandler(endByBreak);
        platform.holdBreak();
        platform.holdBreak();  // holding does not nest
        requestBreak();
        ::Sleep(200);  // time for the handler thread to run, were it not held back
        releaseCalled = true;
        platform.releaseBreak();
        platform.exitNow(3);  // the break ends the run before this
      },
      ::testing::ExitedWithCode(255), "");
}

TEST(Win32BreakDeathTest, ARequestStopsTheRunAtOnce) {
  EXPECT_EXIT(
      {
        releaseCalled = true;
        win32Platform().setBreakHandler(endByBreak);
        requestBreak();
        for (;;) ::Sleep(1000);  // the run waits; only the break ends it
      },
      ::testing::ExitedWithCode(255), "");
}

volatile LONG runSteps = 0;  // counted by the run's thread while it runs
volatile LONG stopSawTheRunStopped = 0;

void recordStop() {
  const LONG before = runSteps;
  ::Sleep(100);
  stopSawTheRunStopped = runSteps == before ? 1 : 0;
}

// Closing the console, logging off and shutting down stop the run's thread,
// even while the break is held, run the stop handler and leave the rest to
// the system (FALSE), which ends the process.
TEST(Win32BreakDeathTest, AStopEventRunsTheStopHandlerOnTheStoppedRunAndIsLeftToTheSystem) {
  const DWORD events[] = {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT};
  for (const DWORD event : events) {
    EXPECT_EXIT(
        {
          Win32Platform& platform = win32Platform();
          platform.setBreakHandler(endByBreak);
          platform.setStopHandler(recordStop);
          platform.holdBreak();
          std::thread([event] {
            const int leftToTheSystem = Win32Platform::handleConsoleEvent(event) == FALSE;
            ::ExitProcess(leftToTheSystem && stopSawTheRunStopped != 0 ? 7 : 8);
          }).detach();
          for (;;) {
            ::InterlockedIncrement(&runSteps);
            ::Sleep(1);
          }
        },
        ::testing::ExitedWithCode(7), "")
        << event;
  }
}

TEST(Win32BreakDeathTest, OtherConsoleEventsAreLeftToTheSystem) {
  win32Platform().setBreakHandler(endByBreak);
  EXPECT_EQ(Win32Platform::handleConsoleEvent(CTRL_CLOSE_EVENT), FALSE);
}

}  // namespace
}  // namespace textio
