#include "textio/scripted_platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace textio {
namespace {

TEST(ScriptedPlatformTest, ALinkIsAnotherNameOfItsFile) {
  ScriptedPlatform platform;
  platform.setFile("a", "x");
  // Same bytes as "a", so isSameFile must go by identity and not by contents. "link" first holds
  // bytes of its own, which addLink has to hide.
  platform.setFile("b", "x");
  platform.setFile("link", "gone");
  platform.addLink("link", "a");
  EXPECT_EQ(platform.fileBytes("link"), "x");
  Channel a = -1;
  Channel link = -1;
  Channel b = -1;
  ASSERT_EQ(platform.openForReading("a", a), 0);
  ASSERT_EQ(platform.createForWriting("link", link), 0);
  ASSERT_EQ(platform.openForReading("b", b), 0);
  EXPECT_EQ(platform.fileBytes("a"), "x");  // opened for writing, not emptied
  EXPECT_TRUE(platform.isSameFile(a, link));
  EXPECT_FALSE(platform.isSameFile(a, b));
  EXPECT_FALSE(platform.isSameFile(a, platform.standardOutput()));
  platform.setStandardOutputFile("link");
  EXPECT_TRUE(platform.isSameFile(platform.standardOutput(), a));
  EXPECT_EQ(platform.emptyFile(link), 0);
  EXPECT_EQ(platform.fileBytes("a"), "");
  platform.removeFile("link");
  EXPECT_TRUE(platform.hasFile("a"));
  EXPECT_FALSE(platform.hasFile("link"));
}

TEST(ScriptedPlatformTest, FailuresAreKeyedToTheCountOfTheirKind) {
  ScriptedPlatform platform;
  // Write 1 succeeds, and writes 2 and 3 fail although they go to different channels: the count
  // runs over the whole platform, and the create before them does not advance it.
  platform.failCallsFrom(PlatformCall::kWrite, 2, ENOSPC);
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting("out", channel), 0);
  const std::uint8_t bytes[] = {'a', 'b'};
  std::size_t taken = 0;
  EXPECT_EQ(platform.write(channel, bytes, 2, taken), 0);
  EXPECT_EQ(platform.write(channel, bytes, 2, taken), ENOSPC);
  EXPECT_EQ(taken, 0U);
  EXPECT_EQ(platform.write(platform.standardOutput(), bytes, 1, taken), ENOSPC);
  EXPECT_EQ(platform.fileBytes("out"), "ab");
  // A refused write is recorded too, with the size asked for: two entries of 2, though the file
  // holds just the 2 bytes of the first. The empty name selects standard output.
  EXPECT_EQ(platform.writeSizes("out"), (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(platform.writeSizes(""), (std::vector<std::size_t>{1}));
  EXPECT_EQ(platform.callCount(PlatformCall::kWrite), 3);
  EXPECT_EQ(platform.callCount(PlatformCall::kCreate), 1);
}

TEST(ScriptedPlatformTest, ArgumentTextJoinsTheWordsWithBlanks) {
  ScriptedPlatform platform;
  platform.setArguments({"data", "\tmore"});
  std::string joined;
  platform.argumentText().forEachByte([&](std::uint8_t b) {
    joined += static_cast<char>(b);
    return true;
  });
  EXPECT_EQ(joined, "data \tmore");
}

int breaksSeen = 0;
void countBreak() {
  ++breaksSeen;
}

TEST(ScriptedPlatformTest, BreakRequestRunsTheHandlerAtOnceOrWhenTheHoldIsReleased) {
  ScriptedPlatform platform;
  breaksSeen = 0;
  platform.requestBreak();  // no handler yet: nothing happens
  platform.setBreakHandler(countBreak);
  platform.requestBreak();
  EXPECT_EQ(breaksSeen, 1);
  platform.holdBreak();
  // A request made during the hold is remembered, and the release delivers it once: the count
  // stays at 1, then becomes 2.
  platform.requestBreak();
  EXPECT_EQ(breaksSeen, 1);
  EXPECT_TRUE(platform.breakHeld());
  platform.releaseBreak();
  EXPECT_EQ(breaksSeen, 2);
  EXPECT_FALSE(platform.breakHeld());
  platform.releaseBreak();  // nothing was held back
  EXPECT_EQ(breaksSeen, 2);
}

TEST(ScriptedPlatformDeathTest, ExitNowEndsTheProcessWithItsStatus) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  ScriptedPlatform platform;
  // The statement runs in a child process, so the test itself survives the exit. The last argument
  // is a pattern for the child's standard error, hence the escaped parentheses.
  EXPECT_EXIT(platform.exitNow(255), ::testing::ExitedWithCode(255), "exitNow\\(255\\)");
}

}  // namespace
}  // namespace textio
