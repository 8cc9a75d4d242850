// Fails every call of the operating-system level of a fixture run in turn,
// one at a time, and checks what the run promises under any failure of the
// file system: an exit status that tells the truth, a listing that is never
// changed, and a table that holds a prefix of the undisturbed table, made
// of whole write-outs when a write failed. The run
// sees that level through the block layer, as the tool does, with blocks
// small enough that the fixture needs many of them.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>

#include "converter/run_harness.h"
#include "converter_state.h"
#include "textio/block_platform.h"
#include "textio/io_result.h"
#include "textio/scripted_platform.h"
#include "textio/text_file.h"

namespace {

using textio::PlatformCall;
using textio::ScriptedPlatform;

// Eight columns (one extra header line), enough values for several
// write-outs of the table and several refills of the listing.
std::string fixtureListing() {
  std::string listing =
      "sweep 7\r\nX ... columns\r\nf\r\na\r\nb\r\nc\r\nd\r\ne\r\ng\r\n\r\nnotes\r\n"
      "  X  f  a  b\r\n  Hz V  V\r\n";
  for (int i = 0; i < 203; ++i) {
    listing += std::to_string(i) + ".25e-3 ";
    if (i % 7 == 6) listing += "\r\n";
  }
  listing += "\r\n";
  return listing;
}

// What a run leaves, with the number of calls of each kind it made.
struct Outcome : converter::RunOutcome {
  int calls[textio::kPlatformCallKinds] = {};
};

// kPartThenFail: the write takes 5 bytes, and the next one fails, as at a
// file-size limit or on a full disk.
enum class Fault { kNone, kFail, kShortWrite, kTakeNothing, kPartThenFail };

// Three write-outs of the table to a block: the table needs 13 sends, the
// listing 7 reads.
constexpr std::size_t kFixtureBlockSize = 3 * textio::kTextBufferSize;

// blockSize 0: the run sees the scripted platform without the block layer.
Outcome run(Fault fault, PlatformCall kind, int n, std::size_t blockSize = kFixtureBlockSize) {
  (void)textio::ioResult();
  ScriptedPlatform platform;
  platform.setFile("sweep.O", fixtureListing());
  if (fault == Fault::kFail) platform.failCall(kind, n, EIO);
  if (fault == Fault::kShortWrite) platform.shortenWrite(n, 5);
  if (fault == Fault::kTakeNothing) platform.shortenWrite(n, 0);
  if (fault == Fault::kPartThenFail) {
    platform.shortenWrite(n, 5);
    platform.failCall(kind, n + 1, ENOSPC);
  }
  // The console is a terminal here, so its name line reaches the platform
  // inside the run and its write-out is among the calls that fail in turn.
  platform.setStandardOutputIsDevice(true);
  std::unique_ptr<textio::BlockPlatform> blocks;
  if (blockSize != 0) blocks = std::make_unique<textio::BlockPlatform>(platform, blockSize);
  textio::Platform& system = blocks ? static_cast<textio::Platform&>(*blocks) : platform;
  Outcome outcome;
  static_cast<converter::RunOutcome&>(outcome) = converter::runOnBase(platform, "sweep", system);
  for (std::size_t k = 0; k < textio::kPlatformCallKinds; ++k) {
    outcome.calls[k] = platform.callCount(static_cast<PlatformCall>(k));
  }
  return outcome;
}

bool isPrefix(const std::string& prefix, const std::string& whole) {
  return prefix.size() <= whole.size() && whole.compare(0, prefix.size(), prefix) == 0;
}

class FaultInjection : public testing::Test {
 protected:
  void SetUp() override {
    clean_ = run(Fault::kNone, PlatformCall::kRead, 0);
    ASSERT_EQ(clean_.status, converter::kExitDone);
    ASSERT_EQ(clean_.console, "sweep.CSV\r\n");
    ASSERT_EQ(clean_.table.size(), 25u * (8 * 24 + 2) + 3 * 24);
    ASSERT_GT(clean_.calls[static_cast<std::size_t>(PlatformCall::kRead)], 3);
    ASSERT_GT(clean_.calls[static_cast<std::size_t>(PlatformCall::kWrite)], 5);
  }

  // Checks the promises that hold whatever failed.
  // On a terminal a short write is no failure and drops the bytes not
  // taken, so the console then only holds fewer bytes than the name line.
  void expectSound(const Outcome& faulty, const std::string& what,
                   bool consoleMayDropBytes = false) const {
    EXPECT_EQ(faulty.listing, clean_.listing) << what;
    EXPECT_TRUE(isPrefix(faulty.table, clean_.table)) << what;
    // Status 0 promises the whole table, and no part of the name line
    // appears unless the table is whole.
    if (faulty.status == converter::kExitDone) {
      EXPECT_EQ(faulty.table, clean_.table) << what;
    }
    if (faulty.table != clean_.table) {
      EXPECT_EQ(faulty.console, "") << what;
    }
    if (consoleMayDropBytes) {
      EXPECT_LE(faulty.console.size(), clean_.console.size()) << what;
    } else {
      EXPECT_TRUE(isPrefix(faulty.console, clean_.console)) << what;
    }
  }

  // A write that failed leaves no part of a write-out in the table.
  void expectWholeWriteOuts(const Outcome& faulty, const std::string& what) const {
    EXPECT_TRUE(faulty.table.size() % textio::kTextBufferSize == 0 || faulty.table == clean_.table)
        << what << ": " << faulty.table.size() << " bytes";
  }

  Outcome clean_;
};

TEST_F(FaultInjection, FailedOpenOfTheListingEndsWithStatusOneAndNoTable) {
  const Outcome faulty = run(Fault::kFail, PlatformCall::kOpenForReading, 1);
  expectSound(faulty, "open 1");
  EXPECT_EQ(faulty.status, converter::kExitInputNotOpened);
  EXPECT_FALSE(faulty.tableExists);
  EXPECT_EQ(faulty.console, "");
}

TEST_F(FaultInjection, FailedCreateOfTheTableEndsWithStatusOneAndPrintsNothing) {
  // The console is the standard channel and needs no create: call 1 is the table.
  const Outcome faulty = run(Fault::kFail, PlatformCall::kCreate, 1);
  expectSound(faulty, "create 1");
  EXPECT_EQ(faulty.status, converter::kExitInputNotOpened);
  EXPECT_FALSE(faulty.tableExists);
  EXPECT_EQ(faulty.console, "");
}

TEST_F(FaultInjection, AFailedLockOrEmptyingOfTheTableEndsWithStatusOneAndPrintsNothing) {
  for (const PlatformCall kind : {PlatformCall::kLock, PlatformCall::kEmpty}) {
    const Outcome faulty = run(Fault::kFail, kind, 1);
    const std::string what = kind == PlatformCall::kLock ? "lock 1" : "empty 1";
    expectSound(faulty, what);
    EXPECT_EQ(faulty.status, converter::kExitInputNotOpened) << what;
    EXPECT_EQ(faulty.table, "") << what;
    EXPECT_EQ(faulty.console, "") << what;
    EXPECT_EQ(faulty.calls[static_cast<std::size_t>(PlatformCall::kRead)], 0) << what;
  }
}

TEST_F(FaultInjection, EveryFailedReadEndsWithStatusTwoAndNoNameLine) {
  const int reads = clean_.calls[static_cast<std::size_t>(PlatformCall::kRead)];
  for (int n = 1; n <= reads; ++n) {
    const Outcome faulty = run(Fault::kFail, PlatformCall::kRead, n);
    const std::string what = "read " + std::to_string(n);
    expectSound(faulty, what);
    EXPECT_EQ(faulty.status, converter::kExitIoFailure) << what;
    EXPECT_EQ(faulty.console, "") << what;
  }
}

TEST_F(FaultInjection, EveryFailedSendOfTheTableEndsWithStatusTwoAndAShorterTable) {
  const int writes = clean_.calls[static_cast<std::size_t>(PlatformCall::kWrite)];
  int tableWrites = 0;
  for (int n = 1; n <= writes; ++n) {
    for (Fault fault : {Fault::kFail, Fault::kTakeNothing}) {
      const Outcome faulty = run(fault, PlatformCall::kWrite, n);
      const std::string what =
          (fault == Fault::kFail ? "failed write " : "write taking nothing ") + std::to_string(n);
      expectSound(faulty, what, fault == Fault::kTakeNothing);
      expectWholeWriteOuts(faulty, what);
      if (faulty.table == clean_.table) {
        // One of the console's write-outs, after the table's close: a failed
        // one is status 2; a short one on a terminal is no failure.
        EXPECT_EQ(faulty.status,
                  fault == Fault::kFail ? converter::kExitIoFailure : converter::kExitDone)
            << what;
        continue;
      }
      ++tableWrites;
      EXPECT_EQ(faulty.status, converter::kExitIoFailure) << what;
      EXPECT_LT(faulty.table.size(), clean_.table.size()) << what;
      EXPECT_EQ(faulty.console, "") << what;
    }
  }
  // All but the console's two write-outs (the name, then its line end).
  EXPECT_EQ(tableWrites, 2 * (writes - 2));
}

TEST_F(FaultInjection, EveryShortWriteIsSentOnAndChangesNoTableByte) {
  const int writes = clean_.calls[static_cast<std::size_t>(PlatformCall::kWrite)];
  for (int n = 1; n <= writes; ++n) {
    const Outcome faulty = run(Fault::kShortWrite, PlatformCall::kWrite, n);
    const std::string what = "short write " + std::to_string(n);
    expectSound(faulty, what, true);
    EXPECT_EQ(faulty.status, converter::kExitDone) << what;
    EXPECT_EQ(faulty.table, clean_.table) << what;
  }
}

TEST_F(FaultInjection, EveryWriteTakenInPartBeforeAFailureLeavesWholeWriteOuts) {
  const int writes = clean_.calls[static_cast<std::size_t>(PlatformCall::kWrite)];
  for (int n = 1; n < writes; ++n) {
    const Outcome faulty = run(Fault::kPartThenFail, PlatformCall::kWrite, n);
    const std::string what = "write " + std::to_string(n) + " taken in part";
    expectSound(faulty, what, true);
    expectWholeWriteOuts(faulty, what);
    EXPECT_EQ(faulty.status, converter::kExitIoFailure) << what;
  }
}

TEST_F(FaultInjection, TheBlockLayerChangesNoTableByteNameLineOrStatus) {
  const Outcome direct = run(Fault::kNone, PlatformCall::kRead, 0, 0);
  for (std::size_t blockSize : {std::size_t{1}, std::size_t{127}, std::size_t{300},
                                kFixtureBlockSize, textio::BlockPlatform::kBlockSize}) {
    const Outcome blocked = run(Fault::kNone, PlatformCall::kRead, 0, blockSize);
    EXPECT_EQ(blocked.status, direct.status) << blockSize;
    EXPECT_EQ(blocked.table, direct.table) << blockSize;
    EXPECT_EQ(blocked.console, direct.console) << blockSize;
    EXPECT_EQ(blocked.listing, direct.listing) << blockSize;
  }
  // The point of the layer: far fewer calls of the system.
  const auto writes = static_cast<std::size_t>(PlatformCall::kWrite);
  EXPECT_LT(clean_.calls[writes] * 2, direct.calls[writes]);
}

TEST_F(FaultInjection, FailedReleaseOfTheTableEndsWithStatusTwoAndNoNameLine) {
  const int releases = clean_.calls[static_cast<std::size_t>(PlatformCall::kRelease)];
  ASSERT_GE(releases, 1);
  for (int n = 1; n <= releases; ++n) {
    const Outcome faulty = run(Fault::kFail, PlatformCall::kRelease, n);
    const std::string what = "release " + std::to_string(n);
    expectSound(faulty, what);
    EXPECT_EQ(faulty.status, converter::kExitIoFailure) << what;
    EXPECT_EQ(faulty.table, clean_.table) << what;
    EXPECT_EQ(faulty.console, "") << what;
  }
}

TEST_F(FaultInjection, ACallNumberBeyondTheRunChangesNothing) {
  for (std::size_t k = 0; k < textio::kPlatformCallKinds; ++k) {
    const auto kind = static_cast<PlatformCall>(k);
    const Outcome faulty = run(Fault::kFail, kind, clean_.calls[k] + 1);
    EXPECT_EQ(faulty.status, converter::kExitDone) << k;
    EXPECT_EQ(faulty.table, clean_.table) << k;
  }
}

}  // namespace

namespace {

TEST(FaultInjectionInsideAToken, AReadFailureThatCutsATokenToANonNumberEndsWithStatusTwo) {
  (void)textio::ioResult();
  // The header fills the first 128-byte block up to "1E"; the failed second
  // read cuts the token there.
  const std::string header = "X ...\r\n\r\nX\r\n";
  const std::string listing =
      header + std::string(textio::kTextBufferSize - header.size() - 2, ' ') + "1E5 2\r\n";
  ScriptedPlatform platform;
  platform.setFile("cut.O", listing);
  platform.failCall(PlatformCall::kRead, 2, EIO);
  const converter::RunOutcome outcome = converter::runOnBase(platform, "cut");
  EXPECT_EQ(outcome.status, converter::kExitIoFailure);
  EXPECT_EQ(outcome.console, "");
  EXPECT_EQ(outcome.table, "");
}

}  // namespace
