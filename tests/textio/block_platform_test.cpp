#include "textio/block_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "textio/forwarding_platform.h"
#include "textio/io_result.h"
#include "textio/scripted_platform.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace textio {
namespace {

using Sizes = std::vector<std::size_t>;
using Offsets = std::vector<std::uint64_t>;

// count characters 'a'..'z' over and over, so that a lost or doubled byte shows.
std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// Three write-outs of the text layer to a block: a multiple of 128, as the
// tool's blocks are.
constexpr std::size_t kSmallBlock = 3 * kTextBufferSize;

class BlockPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { ioResult(); }
  void TearDown() override { ioResult(); }

  // Writes text through a writer on the block layer in pieces of at most
  // 255 characters.
  static void write(TextWriter& writer, const std::string& text) {
    for (std::size_t at = 0; at < text.size(); at += LineText::kMaxLength) {
      writer.writeText(LineText(std::string_view(text).substr(at, LineText::kMaxLength)));
    }
  }

  ScriptedPlatform inner;
  // Half a megabyte of blocks: on the heap, not on the test's stack.
  std::unique_ptr<BlockPlatform> blocks = std::make_unique<BlockPlatform>(inner, kSmallBlock);
};

// The block layer without its room: the writer builds its write-outs in its
// own buffer.
using WithoutRoom = ForwardingPlatform;

// What a run of writer operations leaves: the codes met on the way, every
// write the system saw, the file at a break inside one of them, and the
// file at the end.
struct WriterRun {
  std::vector<std::string> events;
  std::vector<std::string> filesAtBreak;
  std::string file;
  bool operator==(const WriterRun&) const = default;
};

// A random run of writer operations on the block layer, from seed: a block
// size (a multiple of 128 or any), maybe a failed or short write and a
// break inside one write, texts of 0 to 255 characters, every kind of
// operation, and a close with a new create now and then. With room false
// the writer sees the block layer without its room.
WriterRun runWriterOperations(std::uint64_t seed, bool room) {
  ioResult();
  std::mt19937_64 random(seed);
  const auto below = [&random](std::uint64_t n) { return static_cast<std::size_t>(random() % n); };
  ScriptedPlatform system;
  const std::size_t blockSize = below(3) == 0 ? 1 + below(700) : kTextBufferSize * (1 + below(6));
  // A block is large: on the heap, not on the test's stack.
  const std::unique_ptr<BlockPlatform> owned = std::make_unique<BlockPlatform>(system, blockSize);
  BlockPlatform* const blocks = owned.get();
  WithoutRoom withoutRoom(*blocks);
  WriterRun run;
  if (below(3) == 0) system.failCall(PlatformCall::kWrite, 1 + static_cast<int>(below(20)), EIO);
  if (below(3) == 0) system.shortenWrite(1 + static_cast<int>(below(20)), below(300));
  system.duringWrite(1 + static_cast<int>(below(20)), [&run, blocks, &system] {
    blocks->sendGatheredBytes();
    run.filesAtBreak.push_back(system.fileBytes("out"));
  });
  TextWriter writer(room ? static_cast<Platform&>(*blocks) : static_cast<Platform&>(withoutRoom));
  writer.create(LineText("out"));
  run.events.push_back("create " + std::to_string(ioResult()));
  const std::uint64_t operations = below(400);
  for (std::uint64_t i = 0; i < operations; ++i) {
    std::string text(below(5) == 0 ? below(256) : below(34), ' ');
    for (char& c : text) c = static_cast<char>('a' + below(26));
    switch (below(5)) {
      case 0:
        writer.writeText(LineText(text));
        break;
      case 1:
        writer.writeChar('A');
        break;
      case 2:
        writer.endLine();
        break;
      case 3:
        writer.writeTextThenChar(LineText(text), ';');
        break;
      default:
        if (below(30) == 0) {
          writer.close();
          writer.create(LineText("out"));
        }
    }
    if (below(10) == 0) run.events.push_back(std::to_string(i) + ": " + std::to_string(ioResult()));
  }
  writer.close();
  run.events.push_back("close " + std::to_string(ioResult()));
  for (const ScriptedPlatform::WriteRecord& r : system.writeLog()) {
    run.events.push_back(r.target + " " + std::to_string(r.handed) + " " + std::to_string(r.taken) +
                         " " + std::to_string(r.code) + " at " + std::to_string(r.offset));
  }
  run.file = system.fileBytes("out");
  return run;
}

TEST_F(BlockPlatformTest, ReadsAheadInBlocksAndHandsOutWhatTheReaderAsks) {
  const std::string listing = letters(1000);
  inner.setFile("in", listing);
  Channel channel = -1;
  ASSERT_EQ(blocks->openForReading("in", channel), 0);
  std::string got;
  std::uint8_t buffer[kTextBufferSize];
  std::size_t delivered = 0;
  int innerReadsAtEachEnd[2] = {};
  for (int end = 0; end < 2; ++end) {
    for (;;) {
      ASSERT_EQ(blocks->read(channel, buffer, sizeof buffer, delivered), 0);
      if (delivered == 0) break;
      EXPECT_LE(delivered, sizeof buffer);
      got.append(reinterpret_cast<const char*>(buffer), delivered);
    }
    innerReadsAtEachEnd[end] = inner.callCount(PlatformCall::kRead);
    // An end is not kept: bytes that arrive later are read.
    inner.appendToFile("in", "xyz");
  }
  EXPECT_EQ(got, listing + "xyz");
  // 1000 bytes in blocks of 384: three reads with bytes and one at the end.
  EXPECT_EQ(innerReadsAtEachEnd[0], 4);
  EXPECT_EQ(innerReadsAtEachEnd[1], 6);
  EXPECT_EQ(blocks->release(channel), 0);
  EXPECT_EQ(inner.openChannelCount(), 0U);
}

TEST_F(BlockPlatformTest, AFailedBlockReadIsTheFailureOfTheReadAndIsTriedAgain) {
  const std::string listing = letters(1000);
  inner.setFile("in", listing);
  inner.failCall(PlatformCall::kRead, 2, EIO);
  Channel channel = -1;
  ASSERT_EQ(blocks->openForReading("in", channel), 0);
  std::string got;
  std::vector<int> codes;
  std::uint8_t buffer[kTextBufferSize];
  std::size_t delivered = 1;
  while (delivered != 0) {
    const int code = blocks->read(channel, buffer, sizeof buffer, delivered);
    if (code != 0) {
      codes.push_back(code);
      EXPECT_EQ(delivered, 0U);
      delivered = 1;
      continue;
    }
    got.append(reinterpret_cast<const char*>(buffer), delivered);
  }
  // The failure comes when the first block is used up, and the next read
  // goes on where that block ended.
  EXPECT_EQ(codes, std::vector<int>{EIO});
  EXPECT_EQ(got, listing);
  EXPECT_EQ(blocks->release(channel), 0);
}

TEST_F(BlockPlatformTest, AFailedBlockReadReachesTheReaderAsAFailedRefill) {
  inner.setFile("in", "1 2\r\n");
  inner.failCall(PlatformCall::kRead, 1, EIO);
  TextReader reader(*blocks);
  reader.open(LineText("in"));
  ASSERT_EQ(ioResult(), 0);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(ioResult(), EIO);
  LineText line;
  reader.readLine(line);
  EXPECT_EQ(std::string(line.data(), line.length()), "1 2");
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(BlockPlatformTest, GathersWriteOutsIntoFullBlocksAndSendsTheRestAtRelease) {
  TextWriter writer(*blocks);
  writer.create(LineText("out"));
  ASSERT_EQ(ioResult(), 0);
  // 7 write-outs of 128 and 104 bytes in the writer's buffer.
  const std::string table = letters(7 * kTextBufferSize + 104);
  write(writer, table);
  // Two full blocks went at the moment they filled; the 7th write-out waits.
  EXPECT_EQ(inner.writeSizes("out"), (Sizes{kSmallBlock, kSmallBlock}));
  writer.close();
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(inner.writeSizes("out"), (Sizes{kSmallBlock, kSmallBlock, kTextBufferSize + 104}));
  // Each block goes at its own place in the file.
  EXPECT_EQ(inner.writeOffsets("out"), (Offsets{0, kSmallBlock, 2 * kSmallBlock}));
  EXPECT_EQ(inner.fileBytes("out"), table);
  EXPECT_EQ(inner.openChannelCount(), 0U);
}

TEST_F(BlockPlatformTest, ABlockTakenShortIsSentOnUntilEveryByteIsTaken) {
  inner.shortenWrite(1, 5);
  inner.shortenWrite(2, 100);
  TextWriter writer(*blocks);
  writer.create(LineText("out"));
  const std::string table = letters(2 * kSmallBlock + 1);
  write(writer, table);
  writer.close();
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(inner.fileBytes("out"), table);
  EXPECT_EQ(inner.writeSizes("out"),
            (Sizes{kSmallBlock, kSmallBlock - 5, kSmallBlock - 105, kSmallBlock, 1}));
  EXPECT_EQ(inner.writeOffsets("out"), (Offsets{0, 5, 105, kSmallBlock, 2 * kSmallBlock}));
}

// A failure of the system while a block is sent, during the run or at
// release, reaches the writer as a failure, and nothing is sent after it.
// The file keeps its whole write-outs: a send that the system took in part
// before it failed (a file-size limit, a full disk) or took nothing more is
// cut back to its last whole write-out; one that stopped on a write-out's
// end needs no cut.
TEST_F(BlockPlatformTest, AFailedOrEmptySendIsAFailureAndTheFileKeepsItsWholeWriteOuts) {
  const struct {
    const char* what;
    int partWrite;     // the inner write that takes only part, or 0
    std::size_t part;  // the bytes it takes
    int write;         // the inner write that fails
    bool nothing;      // it takes nothing instead of failing
    std::size_t kept;
    int cuts;
    std::int16_t codeInTheRun;  // fetched before close; 0: none
    std::int16_t codeAtClose;
  } cases[] = {
      {"the first block fails", 0, 0, 1, false, 0, 0, EIO, 0},
      {"the second block fails", 0, 0, 2, false, kSmallBlock, 0, EIO, 0},
      {"the last block fails at release", 0, 0, 3, false, 2 * kSmallBlock, 0, 0, EIO},
      {"the first block is taken by nothing", 0, 0, 1, true, 0, 0, kIoErrorShortWrite, 0},
      {"the last block is taken by nothing", 0, 0, 3, true, 2 * kSmallBlock, 0, 0,
       kIoErrorShortWrite},
      {"inside the first block", 1, 200, 2, false, kTextBufferSize, 1, EIO, 0},
      {"on a write-out's end", 1, kTextBufferSize, 2, false, kTextBufferSize, 0, EIO, 0},
      {"at the second block's start", 2, 5, 3, false, kSmallBlock, 1, EIO, 0},
      {"inside the last block, at release", 3, 150, 4, false, 2 * kSmallBlock + kTextBufferSize, 1,
       0, EIO},
      {"before a write that takes nothing", 1, 300, 2, true, 2 * kTextBufferSize, 1,
       kIoErrorShortWrite, 0},
  };
  const std::string table = letters(2 * kSmallBlock + 200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPlatform system;
    if (c.partWrite != 0) system.shortenWrite(c.partWrite, c.part);
    if (c.nothing) {
      system.shortenWrite(c.write, 0);
    } else {
      system.failCall(PlatformCall::kWrite, c.write, EIO);
    }
    auto layer = std::make_unique<BlockPlatform>(system, kSmallBlock);
    TextWriter writer(*layer);
    writer.create(LineText("out"));
    ASSERT_EQ(ioResult(), 0);
    write(writer, table);
    EXPECT_EQ(ioResult(), c.codeInTheRun);
    if (c.codeInTheRun != 0) {
      // Once a send has failed, nothing more reaches the file.
      std::size_t taken = 1;
      EXPECT_EQ(layer->write(writer.channel(), reinterpret_cast<const std::uint8_t*>(table.data()),
                             kSmallBlock, taken),
                c.nothing ? 0 : EIO);
      EXPECT_EQ(taken, 0U);
      // Nor is there room to build writes in.
      std::size_t room = 1;
      EXPECT_EQ(layer->writePlace(writer.channel(), room), nullptr);
      EXPECT_EQ(room, 0U);
    }
    writer.close();
    EXPECT_EQ(ioResult(), c.codeAtClose);
    EXPECT_EQ(system.fileBytes("out"), table.substr(0, c.kept));
    EXPECT_EQ(system.callCount(PlatformCall::kCut), c.cuts);
    EXPECT_EQ(system.openChannelCount(), 0U);
  }
}

// Writes built in the room that writePlace gives go into the block where
// they stand: the room moves on behind each one, and starts the block again
// once the block has been sent.
TEST_F(BlockPlatformTest, WritesBuiltInTheRoomAreGatheredWhereTheyStand) {
  Channel channel = -1;
  ASSERT_EQ(blocks->createForWriting("out", channel), 0);
  const std::string table = letters(kSmallBlock + 100);
  std::size_t room = 0;
  std::uint8_t* const start = blocks->writePlace(channel, room);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(room, kSmallBlock);
  std::uint8_t* place = start;
  for (std::size_t at = 0; at < table.size(); at += kTextBufferSize) {
    const std::size_t count = std::min(kTextBufferSize, table.size() - at);
    std::memcpy(place, table.data() + at, count);
    std::size_t taken = 0;
    ASSERT_EQ(blocks->write(channel, place, count, taken), 0);
    EXPECT_EQ(taken, count);
    std::size_t next = 0;
    place = blocks->writePlace(channel, next);
    if (at + count == kSmallBlock) {
      // The block is full and sent: the room is the whole block again.
      EXPECT_EQ(inner.writeSizes("out"), (Sizes{kSmallBlock}));
      EXPECT_EQ(place, start);
      EXPECT_EQ(next, kSmallBlock);
    } else {
      EXPECT_EQ(place, start + (at + count) % kSmallBlock);
      EXPECT_EQ(next, kSmallBlock - (at + count) % kSmallBlock);
    }
  }
  EXPECT_EQ(blocks->release(channel), 0);
  EXPECT_EQ(inner.writeSizes("out"), (Sizes{kSmallBlock, 100}));
  EXPECT_EQ(inner.fileBytes("out"), table);
}

// The writer builds its write-outs in the block layer's room where it can,
// and in its own buffer where a block has less room left than a write-out:
// either way the file gets every cell and line end once, in order.
TEST_F(BlockPlatformTest, CellsAndLineEndsReachTheFileWhateverTheBlockSize) {
  for (const std::size_t blockSize : Sizes{kTextBufferSize, kSmallBlock, 1024, 200, 300}) {
    SCOPED_TRACE(testing::Message() << "block size " << blockSize);
    ScriptedPlatform system;
    auto layer = std::make_unique<BlockPlatform>(system, blockSize);
    TextWriter writer(*layer);
    writer.create(LineText("out"));
    ASSERT_EQ(ioResult(), 0);
    std::string expected;
    for (std::size_t i = 0; i < 200; ++i) {
      const std::string cell = letters(23 + i % 3).substr(i % 26 == 0 ? 0 : 1);
      writer.writeTextThenChar(LineText(cell), ';');
      expected += cell + ";";
      if (i % 6 == 5) {
        writer.endLine();
        expected += "\r\n";
      }
      if (i % 37 == 0) {
        // A text longer than the block copies, across write-outs.
        write(writer, letters(100));
        expected += letters(100);
      }
    }
    writer.close();
    EXPECT_EQ(ioResult(), 0);
    EXPECT_EQ(system.fileBytes("out"), expected);
    // Write-outs fill a block of a multiple of 128 exactly: every send but
    // the last is a whole block.
    const Sizes sizes = system.writeSizes("out");
    ASSERT_FALSE(sizes.empty());
    if (blockSize % kTextBufferSize == 0) {
      for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], blockSize);
    }
  }
}

TEST_F(BlockPlatformTest, DevicesPipesAndTheStandardOutputGetEveryWriteAsItComes) {
  inner.setCharacterDevice("tty");
  inner.setPipe("fifo");
  TextWriter device(*blocks);
  device.create(LineText("tty"));
  TextWriter fifo(*blocks);
  fifo.create(LineText("fifo"));
  TextWriter console(*blocks);
  console.create(LineText());
  ASSERT_EQ(ioResult(), 0);
  device.writeText(LineText("abc"));
  device.endLine();
  write(fifo, letters(300));
  write(console, letters(300));
  EXPECT_EQ(inner.writeSizes("tty"), (Sizes{3, 2}));
  EXPECT_EQ(inner.writeSizes("fifo"), (Sizes{kTextBufferSize, kTextBufferSize}));
  EXPECT_EQ(inner.writeSizes(""), (Sizes{kTextBufferSize, kTextBufferSize}));
  // None of them has room to build writes in.
  for (const Channel channel : {device.channel(), fifo.channel(), console.channel()}) {
    std::size_t room = 1;
    EXPECT_EQ(blocks->writePlace(channel, room), nullptr);
    EXPECT_EQ(room, 0U);
  }
  device.close();
  fifo.close();
  console.close();
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(inner.fileBytes("tty"), "abc\r\n");
  EXPECT_EQ(inner.fileBytes("fifo"), letters(300));
  EXPECT_EQ(inner.standardOutputBytes(), letters(300));
}

// A run holds one listing and one table; a second of either, opened while
// the first is, gets no slot and is read or written straight through, and
// neither channel sees the other's bytes.
TEST_F(BlockPlatformTest, AChannelBeyondTheSlotsGoesStraightThrough) {
  inner.setFile("in1", letters(1000));
  inner.setFile("in2", letters(1000).substr(7));
  TextReader first(*blocks);
  first.open(LineText("in1"));
  TextReader second(*blocks);
  second.open(LineText("in2"));
  TextWriter table(*blocks);
  table.create(LineText("out1"));
  TextWriter another(*blocks);
  another.create(LineText("out2"));
  ASSERT_EQ(ioResult(), 0);
  const std::string text = letters(7 * kTextBufferSize + 104);
  write(table, text);
  write(another, text.substr(3));
  std::string read[2];
  for (;;) {
    bool more = false;
    for (int i = 0; i < 2; ++i) {
      TextReader& reader = i == 0 ? first : second;
      if (reader.atEnd()) continue;
      read[i] += static_cast<char>(reader.peekChar());
      reader.skipChar();
      more = true;
    }
    if (!more) break;
  }
  table.close();
  another.close();
  first.close();
  second.close();
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(inner.writeSizes("out1"), (Sizes{kSmallBlock, kSmallBlock, kTextBufferSize + 104}));
  Sizes writeOuts(7, kTextBufferSize);
  writeOuts.push_back(101);
  EXPECT_EQ(inner.writeSizes("out2"), writeOuts);
  EXPECT_EQ(inner.fileBytes("out1"), text);
  EXPECT_EQ(inner.fileBytes("out2"), text.substr(3));
  EXPECT_EQ(read[0], letters(1000));
  EXPECT_EQ(read[1], letters(1000).substr(7));
  EXPECT_EQ(inner.openChannelCount(), 0U);
}

TEST_F(BlockPlatformTest, ASendDoesNotEndABreakHoldOfItsCaller) {
  Channel channel = -1;
  ASSERT_EQ(blocks->createForWriting("out", channel), 0);
  const std::string block = letters(kSmallBlock);
  std::size_t taken = 0;
  blocks->holdBreak();
  ASSERT_EQ(blocks->write(channel, reinterpret_cast<const std::uint8_t*>(block.data()),
                          block.size(), taken),
            0);
  EXPECT_EQ(inner.writeSizes("out"), (Sizes{kSmallBlock}));
  EXPECT_TRUE(inner.breakHeld());
  blocks->releaseBreak();
  EXPECT_FALSE(inner.breakHeld());
  EXPECT_EQ(blocks->release(channel), 0);
}

// --- break requests. The handler runs in a death test's child; it reports
// what the file holds on stderr, which the parent matches.

struct BreakScene {
  ScriptedPlatform* inner = nullptr;
  BlockPlatform* blocks = nullptr;
  std::string expected;  // what the file must hold after the handler's send
};
BreakScene scene;

[[noreturn]] void reportAfterBreak() {
  scene.blocks->sendGatheredBytes();
  const std::string file = scene.inner->fileBytes("out");
  std::fprintf(stderr, "file holds %zu bytes, %s\n", file.size(),
               file == scene.expected ? "as expected" : "NOT as expected");
  scene.blocks->exitNow(255);
}

TEST_F(BlockPlatformTest, ABreakSendsEveryByteTheWriterPassedOnAndLosesOnlyItsBuffer) {
  const auto run = [&] {
    blocks->setBreakHandler(reportAfterBreak);
    TextWriter writer(*blocks);
    writer.create(LineText("out"));
    // Five write-outs: one block sent, two write-outs gathered; 50 bytes
    // stay in the writer's own buffer and are lost.
    const std::string table = letters(5 * kTextBufferSize + 50);
    write(writer, table);
    scene = {&inner, blocks.get(), table.substr(0, 5 * kTextBufferSize)};
    inner.requestBreak();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(255), "file holds 640 bytes, as expected");
}

TEST_F(BlockPlatformTest, ABreakDuringABlockSendEndsTheRunAtOnceAndSendsNoByteTwice) {
  const auto run = [&] {
    blocks->setBreakHandler(reportAfterBreak);
    TextWriter writer(*blocks);
    writer.create(LineText("out"));
    const std::string table = letters(4 * kTextBufferSize + 10);
    // The break arrives while the first block is being sent, after the
    // system has taken its first 100 bytes; the handler sends the block
    // again at its offset, and the run does not go on.
    scene = {&inner, blocks.get(), table.substr(0, kSmallBlock)};
    inner.shortenWrite(1, 100);
    inner.duringWrite(1, [] { scene.inner->requestBreak(); });
    write(writer, table);
    std::fprintf(stderr, "the run went on after the break\n");
    scene.blocks->exitNow(0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(255), "file holds 384 bytes, as expected");
}

// A handler may interrupt a send anywhere, and a stop handler returns: the
// bytes it sends go where they belong, so the interrupted send and the rest
// of the run write nothing twice and skip nothing.
TEST_F(BlockPlatformTest, AHandlerDuringASendLeavesEveryByteOnceInOrder) {
  const struct {
    const char* what;
    int write;                // the inner write during which the handler runs
    std::size_t shortenedTo;  // what that write takes; 0: all it is handed
    std::size_t onFile;       // what the file holds when the handler is done
  } cases[] = {
      {"the first block taken in part", 1, 100, kSmallBlock},
      {"the rest of the first block", 2, 0, kSmallBlock},
      {"the second block taken whole", 3, 0, 2 * kSmallBlock},
      {"the last block, sent at release", 4, 7, 2 * kSmallBlock + 200},
  };
  const std::string table = letters(2 * kSmallBlock + 200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPlatform system;
    auto layer = std::make_unique<BlockPlatform>(system, kSmallBlock);
    // The first block is always taken in two parts.
    system.shortenWrite(1, 100);
    if (c.shortenedTo != 0) system.shortenWrite(c.write, c.shortenedTo);
    std::string seen;
    system.duringWrite(c.write, [&] {
      layer->sendGatheredBytes();
      seen = system.fileBytes("out");
    });
    TextWriter writer(*layer);
    writer.create(LineText("out"));
    write(writer, table);
    writer.close();
    EXPECT_EQ(ioResult(), 0);
    EXPECT_EQ(seen, table.substr(0, c.onFile));
    EXPECT_EQ(system.fileBytes("out"), table);
  }
}

// A stop handler (closing the console, SIGTERM) sends what the writer has
// passed on, as a break does, whether the break is held or not.
void sendForStop() {
  scene.blocks->sendGatheredBytes();
}

TEST_F(BlockPlatformTest, AStopRequestSendsEveryByteTheWriterPassedOn) {
  blocks->setStopHandler(sendForStop);
  EXPECT_EQ(inner.stopHandler(), &sendForStop);
  TextWriter writer(*blocks);
  writer.create(LineText("out"));
  const std::string table = letters(5 * kTextBufferSize + 50);
  write(writer, table);
  scene = {&inner, blocks.get(), ""};
  blocks->holdBreak();
  inner.requestStop();
  EXPECT_EQ(inner.fileBytes("out"), table.substr(0, 5 * kTextBufferSize));
  EXPECT_EQ(inner.writeOffsets("out"), (Offsets{0, kSmallBlock}));
}

// Building the write-outs in the block layer's room changes nothing that the
// system sees or the writer reports: the same writes, codes and file, at a
// break too, as without the room, over random runs.
TEST(BlockPlatformRoom, ChangesNoWriteCodeOrByte) {
  for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ASSERT_TRUE(runWriterOperations(seed, true) == runWriterOperations(seed, false));
  }
}

}  // namespace
}  // namespace textio
