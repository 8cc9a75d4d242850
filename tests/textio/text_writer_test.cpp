#include "textio/text_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

#include "textio/forwarding_platform.h"
#include "textio/io_result.h"
#include "textio/scripted_platform.h"

namespace textio {
namespace {

using Sizes = std::vector<std::size_t>;

// count characters 'a'..'z' over and over, so that a lost or doubled byte shows.
std::string letters(std::size_t count, std::size_t from = 0) {
  std::string text;
  for (std::size_t i = from; i < from + count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

class TextWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ioResult(); }
  void TearDown() override { ioResult(); }

  void createFile() {
    writer.create(LineText("out"));
    ASSERT_EQ(ioResult(), 0);
  }
  // Writes text in pieces of at most 255 characters.
  void write(const std::string& text) {
    for (std::size_t at = 0; at < text.size(); at += LineText::kMaxLength) {
      writer.writeText(LineText(std::string_view(text).substr(at, LineText::kMaxLength)));
    }
  }
  std::string file() const { return platform.fileBytes("out"); }

  ScriptedPlatform platform;
  TextWriter writer{platform};
};

TEST_F(TextWriterTest, BytesGoOutUnchangedWithCrLfLineEnd) {
  createFile();
  writer.writeText(LineText("abc"));
  writer.writeChar(';');
  writer.endLine();
  writer.writeChar('\xff');
  writer.writeChar('\0');
  EXPECT_EQ(platform.callCount(PlatformCall::kWrite), 0);  // a file waits for a full buffer
  writer.close();
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(file(), std::string("\x61\x62\x63\x3b\x0d\x0a\xff\x00", 8));
  EXPECT_EQ(platform.openChannelCount(), 0U);
}

TEST_F(TextWriterTest, FileBufferIsWrittenOutAtIts128thByteAndAtClose) {
  const struct {
    std::size_t placed;
    Sizes beforeClose;
    Sizes afterClose;
  } cases[] = {
      {0, {}, {}},
      {127, {}, {127}},
      {128, {128}, {128}},
      {130, {128}, {128, 2}},
      {256, {128, 128}, {128, 128}},
      {300, {128, 128}, {128, 128, 44}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placed);
    ScriptedPlatform scripted;
    TextWriter w(scripted);
    w.create(LineText("out"));
    for (std::size_t i = 0; i < c.placed; ++i) w.writeChar(letters(1, i)[0]);
    EXPECT_EQ(scripted.writeSizes(), c.beforeClose);
    w.close();
    EXPECT_EQ(scripted.writeSizes(), c.afterClose);
    EXPECT_EQ(scripted.fileBytes("out"), letters(c.placed));
    EXPECT_EQ(ioResult(), 0);
  }
}

TEST_F(TextWriterTest, WriteOutHappensInsideTheOperationThatPlacesThe128thByte) {
  createFile();
  write(letters(127));
  EXPECT_TRUE(platform.writeSizes().empty());
  writer.endLine();  // CR is byte 128, LF goes into the emptied buffer
  EXPECT_EQ(platform.writeSizes(), Sizes{128});
  EXPECT_EQ(file(), letters(127) + "\r");
  writer.close();
  EXPECT_EQ(file(), letters(127) + "\r\n");
}

// Short texts are placed as one block; from every position in the buffer,
// the write-outs and bytes must be those of placing one byte at a time.
TEST_F(TextWriterTest, ShortTextFromEveryBufferPositionGivesTheSameWriteOuts) {
  for (const std::size_t length : Sizes{1, 2, 23, 31, 32, 33}) {
    for (std::size_t start = 0; start < 128; ++start) {
      SCOPED_TRACE(testing::Message() << "length " << length << " from " << start);
      ScriptedPlatform scripted;
      TextWriter w(scripted);
      w.create(LineText("out"));
      for (std::size_t i = 0; i < start; ++i) w.writeChar(letters(1, i)[0]);
      w.writeText(LineText(letters(length, start)));
      const std::size_t placed = start + length;
      EXPECT_EQ(scripted.writeSizes(), placed >= 128 ? Sizes{128} : Sizes{});
      w.writeChar(';');
      w.close();
      EXPECT_EQ(scripted.fileBytes("out"), letters(placed) + ";");
      EXPECT_EQ(ioResult(), 0);
    }
  }
}

// A text and its terminator in one operation, copied or built in place,
// must leave what the two operations leave: bytes, write-outs and codes,
// from every buffer position, on a file and on a device, with a failing
// first write-out and (for the copy, which tests the guard) with a code
// pending.
TEST_F(TextWriterTest, TextThenCharMatchesTheTwoOperationsEverywhere) {
  enum class Setting { kFile, kDevice, kFailingWriteOut, kPendingCode };
  for (const Setting setting :
       {Setting::kFile, Setting::kDevice, Setting::kFailingWriteOut, Setting::kPendingCode}) {
    for (const std::size_t length : Sizes{0, 1, 23, 31, 32, 33}) {
      for (std::size_t start = 0; start < 128; ++start) {
        SCOPED_TRACE(testing::Message() << "setting " << static_cast<int>(setting) << " length "
                                        << length << " from " << start);
        struct Outcome {
          std::string bytes;
          Sizes writeSizes;
          std::int16_t codeAfter = 0;
          std::int16_t codeAtEnd = 0;
        };
        enum class Way { kTwoOperations, kCopied, kBuilt };
        auto run = [&](Way way) {
          ScriptedPlatform scripted;
          if (setting == Setting::kDevice) scripted.setCharacterDevice("out");
          if (setting == Setting::kFailingWriteOut)
            scripted.failCall(PlatformCall::kWrite, 1, ENOSPC);
          TextWriter w(scripted);
          w.create(LineText("out"));
          for (std::size_t i = 0; i < start; ++i) w.writeChar(letters(1, i)[0]);
          if (setting == Setting::kPendingCode) storeIoError(7);
          const LineText text(letters(length, start));
          if (way == Way::kCopied) {
            w.writeTextThenChar(text, ';');
          } else if (way == Way::kBuilt) {
            char* const place = w.buildPlace();
            std::copy_n(text.data(), length, place);
            place[length] = ';';
            w.placeBuiltTextThenCharClear(length);
          } else {
            w.writeText(text);
            w.writeChar(';');
          }
          Outcome outcome;
          outcome.codeAfter = ioResult();
          w.writeText(LineText("XYZ"));  // shows where the next bytes go
          w.close();
          outcome.codeAtEnd = ioResult();
          outcome.bytes = scripted.fileBytes("out");
          outcome.writeSizes = scripted.writeSizes();
          return outcome;
        };
        const Outcome expected = run(Way::kTwoOperations);
        std::vector<Way> ways = {Way::kCopied};
        // The built form places at most kBufferSlack bytes, on a writer
        // whose caller knows that no code is pending.
        if (setting != Setting::kPendingCode && length < 32) ways.push_back(Way::kBuilt);
        for (const Way way : ways) {
          SCOPED_TRACE(testing::Message() << "built " << (way == Way::kBuilt));
          const Outcome actual = run(way);
          EXPECT_EQ(actual.bytes, expected.bytes);
          EXPECT_EQ(actual.writeSizes, expected.writeSizes);
          EXPECT_EQ(actual.codeAfter, expected.codeAfter);
          EXPECT_EQ(actual.codeAtEnd, expected.codeAtEnd);
        }
      }
    }
  }
}

// A platform with room of its own for the writer's write-outs, several of
// them long, so that a write-out that fails or falls short can be one built
// in the middle of the room. Each write still goes to the scripted platform,
// which copies the bytes; the room starts afresh whenever it is asked for.
class WithOwnRoom final : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  std::uint8_t* writePlace(Channel channel, std::size_t& room) noexcept override {
    (void)channel;
    room = kRoom;
    return room_.data();
  }

 private:
  static constexpr std::size_t kRoom = 5 * kTextBufferSize + 40;
  std::array<std::uint8_t, kRoom + kWritePlaceSlack> room_{};
};

// Writing out from the platform's room must leave what writing out from the
// writer's own buffer leaves: bytes, write-outs and codes, for rows of cells
// copied or built in place, with a failed or a short write-out at each place.
TEST_F(TextWriterTest, WriteOutsBuiltInThePlatformsRoomMatchTheOwnBuffer) {
  enum class Fault { kNone, kFail, kShort };
  for (const Fault fault : {Fault::kNone, Fault::kFail, Fault::kShort}) {
    for (int failing = 1; failing <= 12; ++failing) {
      SCOPED_TRACE(testing::Message()
                   << "fault " << static_cast<int>(fault) << " at write-out " << failing);
      auto run = [&](bool room, bool built) {
        std::vector<std::string> events;
        ScriptedPlatform scripted;
        if (fault == Fault::kFail) scripted.failCall(PlatformCall::kWrite, failing, ENOSPC);
        if (fault == Fault::kShort) scripted.shortenWrite(failing, 50);
        WithOwnRoom roomy(scripted);
        TextWriter w(room ? static_cast<Platform&>(roomy) : static_cast<Platform&>(scripted));
        w.create(LineText("out"));
        for (std::size_t i = 0; i < 90; ++i) {
          const LineText cell(letters(23, i));
          if (built && pendingIoError == 0) {
            char* const place = w.buildPlace();
            std::copy_n(cell.data(), cell.length(), place);
            place[cell.length()] = ';';
            w.placeBuiltTextThenCharClear(cell.length());
          } else {
            w.writeTextThenChar(cell, ';');
          }
          if (i % 6 == 5) w.endLine();
          if (i % 17 == 16) w.writeText(LineText(letters(200, i)));
          if (i % 5 == 4) events.push_back(std::to_string(i) + ": " + std::to_string(ioResult()));
        }
        w.close();
        events.push_back("close " + std::to_string(ioResult()));
        for (const std::size_t size : scripted.writeSizes()) events.push_back(std::to_string(size));
        events.push_back(scripted.fileBytes("out"));
        return events;
      };
      const std::vector<std::string> expected = run(false, false);
      EXPECT_EQ(run(true, false), expected);
      EXPECT_EQ(run(true, true), expected);
      EXPECT_EQ(run(false, true), expected);
    }
  }
}

// A line end must leave what the text CR LF leaves: bytes, write-outs and
// codes, from every buffer position, on a file, on a device and with a code
// pending.
TEST_F(TextWriterTest, LineEndMatchesTheTextCrLfEverywhere) {
  enum class Setting { kFile, kDevice, kPendingCode };
  for (const Setting setting : {Setting::kFile, Setting::kDevice, Setting::kPendingCode}) {
    for (std::size_t start = 0; start < 128; ++start) {
      SCOPED_TRACE(testing::Message()
                   << "setting " << static_cast<int>(setting) << " from " << start);
      auto run = [&](bool lineEnd) {
        ScriptedPlatform scripted;
        if (setting == Setting::kDevice) scripted.setCharacterDevice("out");
        TextWriter w(scripted);
        w.create(LineText("out"));
        w.writeText(LineText(letters(start)));
        if (setting == Setting::kPendingCode) storeIoError(7);
        if (lineEnd) {
          w.endLine();
        } else {
          w.writeText(LineText("\r\n"));
        }
        const std::int16_t code = ioResult();
        const Sizes sizes = scripted.writeSizes();
        w.writeText(LineText("XYZ"));  // shows where the next bytes go
        w.close();
        return std::make_tuple(code, sizes, scripted.fileBytes("out"), ioResult());
      };
      EXPECT_EQ(run(true), run(false));
    }
  }
}

// The owner tests which file it got before anything is changed, and empties
// it itself.
TEST_F(TextWriterTest, CreateLeavesAnExistingFileAsItIs) {
  platform.setFile("out", "old contents");
  createFile();
  writer.close();
  EXPECT_EQ(file(), "old contents");
  EXPECT_EQ(platform.callCount(PlatformCall::kEmpty), 0);
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(TextWriterTest, OnADeviceEveryOperationWritesOutAndEmptyTextWritesNothing) {
  platform.setCharacterDevice("out");
  createFile();
  writer.writeText(LineText("abc"));
  writer.writeText(LineText());
  writer.writeChar(';');
  writer.endLine();
  EXPECT_EQ(platform.writeSizes(), (Sizes{3, 1, 2}));
  EXPECT_EQ(file(), "abc;\r\n");
  writer.close();
  EXPECT_EQ(platform.writeSizes(), (Sizes{3, 1, 2}));
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(TextWriterTest, ShortCountOnADeviceIsNoFailure) {
  platform.setCharacterDevice("out");
  platform.shortenWrite(1, 1);
  createFile();
  writer.writeText(LineText("abc"));
  writer.writeText(LineText("de"));
  EXPECT_EQ(pendingIoError, 0);
  EXPECT_EQ(file(), "ade");  // what the device did not take is not offered again
}

TEST_F(TextWriterTest, EmptyNameWritesToStandardOutputWhichCloseDoesNotRelease) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal);
    ScriptedPlatform scripted;
    scripted.setStandardOutputIsDevice(terminal);
    TextWriter w(scripted);
    w.create(LineText());
    w.writeText(LineText("data.CSV"));
    w.endLine();
    EXPECT_EQ(scripted.standardOutputBytes(), terminal ? "data.CSV\r\n" : "");
    w.close();
    EXPECT_EQ(scripted.standardOutputBytes(), "data.CSV\r\n");
    EXPECT_EQ(scripted.callCount(PlatformCall::kCreate), 0);
    EXPECT_EQ(scripted.callCount(PlatformCall::kRelease), 0);
    EXPECT_EQ(ioResult(), 0);
  }
}

// --- the sticky code

TEST_F(TextWriterTest, PendingCodePlacesNothingButCloseStillWritesOut) {
  createFile();
  writer.writeText(LineText("ab"));
  storeIoError(7);
  writer.writeText(LineText("cd"));
  writer.writeChar(';');
  writer.endLine();
  EXPECT_EQ(pendingIoError, 7);
  writer.close();
  EXPECT_EQ(file(), "ab");
  EXPECT_EQ(ioResult(), 7);
}

TEST_F(TextWriterTest, FailedCreateThen105ThenCloseStores103) {
  platform.failCall(PlatformCall::kCreate, 1, EACCES);
  writer.create(LineText("out"));
  EXPECT_FALSE(writer.isOpen());
  writer.writeText(LineText("ab"));  // the create's code is still pending
  EXPECT_EQ(ioResult(), EACCES);
  writer.writeText(LineText("ab"));
  EXPECT_EQ(ioResult(), kIoErrorWriterNotOpen);
  writer.writeChar('a');
  EXPECT_EQ(ioResult(), kIoErrorWriterNotOpen);
  writer.endLine();
  EXPECT_EQ(ioResult(), kIoErrorWriterNotOpen);
  writer.close();
  EXPECT_EQ(ioResult(), kIoErrorFileNotOpen);
  EXPECT_EQ(platform.callCount(PlatformCall::kWrite), 0);
}

// A writer closed after writing takes no more bytes: every operation stores
// 105, also the two that have a short way of their own.
TEST_F(TextWriterTest, AfterCloseEveryOperationStores105) {
  createFile();
  writer.writeText(LineText("ab"));
  writer.close();
  ASSERT_EQ(ioResult(), 0);
  const int writes = platform.callCount(PlatformCall::kWrite);
  const std::vector<void (*)(TextWriter&)> operations = {
      [](TextWriter& w) { w.writeText(LineText("cd")); },
      [](TextWriter& w) { w.writeChar('c'); },
      [](TextWriter& w) { w.endLine(); },
      [](TextWriter& w) { w.writeTextThenChar(LineText("cd"), ';'); },
      [](TextWriter& w) {
        char* const place = w.buildPlace();
        place[0] = 'c';
        place[1] = ';';
        w.placeBuiltTextThenCharClear(1);
      },
  };
  for (std::size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "operation " << i);
    operations[i](writer);
    EXPECT_EQ(ioResult(), kIoErrorWriterNotOpen);
  }
  EXPECT_EQ(platform.callCount(PlatformCall::kWrite), writes);
  EXPECT_EQ(file(), "ab");
}

TEST_F(TextWriterTest, CreateIgnoresAndKeepsAPendingCode) {
  storeIoError(9);
  writer.create(LineText("out"));
  EXPECT_TRUE(writer.isOpen());
  EXPECT_EQ(ioResult(), 9);
}

// --- failed and short write-outs: the file keeps a prefix of the output

TEST_F(TextWriterTest, FailedWriteOutKeepsPlacingTheOperationThenPassesNothingMore) {
  platform.failCall(PlatformCall::kWrite, 1, ENOSPC);
  createFile();
  writer.writeText(LineText(letters(200)));
  EXPECT_EQ(pendingIoError, ENOSPC);
  writer.writeText(LineText("ignored"));
  writer.close();  // the 72 bytes placed after the failure are dropped
  EXPECT_EQ(ioResult(), ENOSPC);
  EXPECT_EQ(platform.callCount(PlatformCall::kWrite), 1);
  EXPECT_EQ(platform.callCount(PlatformCall::kRelease), 1);
  EXPECT_EQ(file(), "");
}

TEST_F(TextWriterTest, ShortWriteOutOnAFileStores101AndTheFileStaysAPrefix) {
  platform.shortenWrite(1, 100);
  createFile();
  write(letters(130));
  EXPECT_EQ(ioResult(), kIoErrorShortWrite);
  // Fetching the code lets operations run again, but nothing more reaches
  // the platform: not the bytes after the failure, not the ones at close.
  write(letters(200, 130));
  writer.close();
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(platform.writeSizes(), Sizes{128});
  EXPECT_EQ(file(), letters(100));
}

TEST_F(TextWriterTest, FailedWriteOutAtCloseStillReleasesAndLaterCodeWins) {
  const struct {
    bool releaseFails;
    int expected;
  } cases[] = {{false, EIO}, {true, EBADF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.releaseFails);
    ScriptedPlatform scripted;
    scripted.failCall(PlatformCall::kWrite, 2, EIO);
    if (c.releaseFails) scripted.failCall(PlatformCall::kRelease, 1, EBADF);
    TextWriter w(scripted);
    w.create(LineText("out"));
    w.writeText(LineText(letters(130)));
    w.close();
    EXPECT_EQ(ioResult(), c.expected);
    EXPECT_FALSE(w.isOpen());
    EXPECT_EQ(scripted.openChannelCount(), 0U);
    EXPECT_EQ(scripted.fileBytes("out"), letters(128));
  }
}

TEST_F(TextWriterTest, CreateStartsAfreshAfterAFailedWriteOut) {
  platform.failCall(PlatformCall::kWrite, 1, EIO);
  createFile();
  write(letters(128));
  EXPECT_EQ(ioResult(), EIO);
  writer.create(LineText("again"));
  EXPECT_EQ(ioResult(), 0);
  writer.writeText(LineText("fresh"));
  writer.close();
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(platform.fileBytes("again"), "fresh");
}

TEST_F(TextWriterTest, CreatingOnAnOpenWriterClosesItFirst) {
  createFile();
  writer.writeText(LineText("kept"));
  writer.create(LineText("next"));
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(file(), "kept");
  EXPECT_EQ(platform.openChannelCount(), 1U);
}

TEST_F(TextWriterTest, OnlyTheFirst79CharactersOfTheNameReachThePlatform) {
  const std::string longName = letters(90);
  writer.create(LineText(longName));
  ASSERT_EQ(platform.namesCreated().size(), 1U);
  EXPECT_EQ(platform.namesCreated()[0], longName.substr(0, 79));
  EXPECT_TRUE(platform.hasFile(longName.substr(0, 79)));
}

}  // namespace
}  // namespace textio
