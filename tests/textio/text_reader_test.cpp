#include "textio/text_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "textio/block_platform.h"
#include "textio/io_result.h"
#include "textio/scripted_platform.h"

namespace textio {
namespace {

// count characters 'A'..'Z' over and over, so that a cut at the wrong place shows.
std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

class TextReaderTest : public ::testing::Test {
 protected:
  // The pending code outlives a reader, so one left by another test would turn the reads here into
  // no-ops. Fetching it clears it.
  void SetUp() override { ioResult(); }
  void TearDown() override { ioResult(); }

  void openFile(const std::string& bytes) {
    platform.setFile("in", bytes);
    reader.open(LineText("in"));
    // A failed assertion here returns from openFile alone; the calling test goes on. Read limits
    // and failures meant for the first read must be scripted before this call.
    ASSERT_EQ(ioResult(), 0);
  }
  std::string nextLine() {
    LineText line;
    reader.readLine(line);
    return std::string(line.view());
  }

  // Must stay ahead of reader, which is built on it: members are constructed in this order and
  // destroyed in reverse.
  ScriptedPlatform platform;
  TextReader reader{platform};
};

// --- line ends

struct LineCase {
  const char* what;
  std::string bytes;
  // Needs as many entries as atEndAfter, because the test indexes both with the same counter.
  std::vector<std::string> lines;
  std::vector<bool> atEndAfter;  // atEnd after each line
};

TEST_F(TextReaderTest, SplitsLinesAtCrCrLfAndEndMarkWhateverTheDeliverySize) {
  const std::vector<LineCase> cases = {
      {"CR LF ends lines", "ab\r\ncd\r\n", {"ab", "cd"}, {false, true}},
      {"an empty line before the end", "ab\r\n\r\n", {"ab", ""}, {false, true}},
      {"a lone LF is ordinary", "ab\ncd\n", {"ab\ncd\n"}, {true}},
      {"a CR alone ends a line", "ab\rcd", {"ab", "cd"}, {false, true}},
      {"LF before CR belongs to the line", "ab\n\rcd", {"ab\n", "cd"}, {false, true}},
      {"CR, CR LF, then a lone LF", "\r\r\n\n", {"", "", "\n"}, {false, false, true}},
      {"last line without a line end", "ab", {"ab"}, {true}},
      {"nothing is trimmed",
       std::string(" \t\0x \x7f\xff\r\n", 9),
       {std::string(" \t\0x \x7f\xff", 7)},
       {true}},
      {"the end mark ends the text",
       "ab\x1a"
       "cd\r\n",
       {"ab", "", ""},
       {true, true, true}},
      {"the end mark right after a CR", "ab\r\x1a\n", {"ab", ""}, {true, true}},
  };
  // Zero does not cut deliveries, as the whole text still arrives. A limit of 1 puts a refill
  // between each CR and its LF, and 2 and 3 move the seams elsewhere.
  for (std::size_t limit : {0U, 1U, 2U, 3U}) {
    for (const LineCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", reads of at most " + std::to_string(limit));
      ScriptedPlatform scripted;
      scripted.limitReads(limit);
      scripted.setFile("in", c.bytes);
      TextReader r(scripted);
      r.open(LineText("in"));
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        // Starts with old text, so a readLine that fails to replace it shows up, above all where
        // an empty line is expected.
        LineText line("junk");
        r.readLine(line);
        EXPECT_EQ(line.view(), c.lines[i]) << "line " << i;
        EXPECT_EQ(r.atEnd(), c.atEndAfter[i]) << "line " << i;
      }
      EXPECT_EQ(ioResult(), 0);
    }
  }
}

TEST_F(TextReaderTest, EmptyFileIsAtEndAndYieldsEmptyLinesWithoutCode) {
  openFile("");
  EXPECT_TRUE(reader.atEnd());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nextLine(), "");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(pendingIoError, 0);
}

TEST_F(TextReaderTest, CrAsByte128AndLfAsByte129AreOneLineEnd) {
  // The 127 letters and the CR fill the first delivery of 128 bytes. To learn whether an LF
  // belongs to that CR, readLine has to refill before it returns, which makes two reads for one
  // line.
  openFile(letters(127) + "\r\n" + "next\r\n");
  EXPECT_EQ(nextLine(), letters(127));
  EXPECT_EQ(platform.callCount(PlatformCall::kRead), 2);  // the LF came with the refill
  EXPECT_EQ(nextLine(), "next");
  EXPECT_TRUE(reader.atEnd());
}

// --- the 255-character cut

TEST_F(TextReaderTest, LongLineYieldsFirst255AndSkipsItsRestWithTheLineEnd) {
  // The rest holds a lone LF and a 0x1A-free tail; both belong to the skipped part.
  openFile(letters(300) + "\n" + letters(10) + "\r\n" + "xy");
  // The line has 300 + 1 + 10 = 311 characters: 255 are kept and 56 skipped, along with the CR LF.
  EXPECT_EQ(nextLine(), letters(255));
  EXPECT_EQ(nextLine(), "xy");
  EXPECT_TRUE(reader.atEnd());
}

TEST_F(TextReaderTest, LineOfExactly255IsWholeAndNextStartsAfterItsLf) {
  // The CR is byte 256, the last of the second 128-byte delivery, and its LF is byte 257. Just one
  // LF goes with the CR, so the second one opens the next line.
  openFile(letters(255) + "\r\n" + "\nz\r\n");
  EXPECT_EQ(nextLine(), letters(255));
  EXPECT_EQ(nextLine(), "\nz");
}

TEST_F(TextReaderTest, LineOf256LosesOneCharacter) {
  openFile(letters(256) + "\r\nnext");
  // The character lost is the 'V' at index 255; the next line still starts cleanly after the CR
  // LF.
  EXPECT_EQ(nextLine(), letters(255));
  EXPECT_EQ(nextLine(), "next");
}

TEST_F(TextReaderTest, RestOfLongLineIsSkippedOnlyUpToTheEndMark) {
  openFile(letters(280) + "\x1a" + "never\r\n");
  // Skipping drops 25 letters and stops at the mark without passing it, so the text after it stays
  // out of reach.
  EXPECT_EQ(nextLine(), letters(255));
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(nextLine(), "");
}

// --- the end of the file is final

TEST_F(TextReaderTest, AfterTheEndOfTheFileThePlatformIsNotAskedAgainUntilReopened) {
  openFile("ab");
  EXPECT_EQ(nextLine(), "ab");
  EXPECT_TRUE(reader.atEnd());
  const int reads = platform.callCount(PlatformCall::kRead);

  platform.appendToFile("in", "cd\r\n");  // the file grows behind the end
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(nextLine(), "");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(platform.callCount(PlatformCall::kRead), reads);
  EXPECT_EQ(pendingIoError, 0);

  // Opening again reads from the start of the file, so the old "ab" and the appended "cd" come
  // back as one line.
  reader.open(LineText("in"));
  EXPECT_EQ(nextLine(), "abcd");
}

TEST_F(TextReaderTest, AReadThatDeliversNothingEndsTheTextEvenIfMoreWouldFollow) {
  // The second read comes back empty, as at the end of a file that is still
  // being written; the rest of the line would come with the third.
  platform.limitReads(4);
  platform.deliverNothing(2);
  openFile("424.6\r\nnext\r\n");
  // Read 1 delivers "424." and read 2 nothing, which is taken as the end. The count of 2 below
  // shows that neither atEnd nor the next readLine asks a third time.
  EXPECT_EQ(nextLine(), "424.");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(nextLine(), "");
  EXPECT_EQ(platform.callCount(PlatformCall::kRead), 2);
}

TEST_F(TextReaderTest, ShortDeliveryIsNotTheEnd) {
  platform.limitReads(5);
  openFile(letters(12) + "\r\n");
  EXPECT_EQ(nextLine(), letters(12));
  // The 14 bytes arrive as 5, 5 and 4. The LF is the last of them, so no further read is needed.
  EXPECT_EQ(platform.callCount(PlatformCall::kRead), 3);
}

// --- the sticky code

TEST_F(TextReaderTest, PendingCodeMakesReadsNoOpsUntilFetched) {
  openFile("ab\r\ncd\r\n");
  EXPECT_EQ(nextLine(), "ab");
  storeIoError(7);
  const int reads = platform.callCount(PlatformCall::kRead);

  LineText line("xyz");
  reader.readLine(line);
  EXPECT_TRUE(line.empty());
  // While a code is pending atEnd is false, so a loop that runs until atEnd has to fetch the code
  // inside its body or it will not finish.
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(platform.callCount(PlatformCall::kRead), reads);

  EXPECT_EQ(ioResult(), 7);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(nextLine(), "cd");
}

TEST_F(TextReaderTest, FailedRefillEndsTheLineAndIsRetriedAfterTheFetch) {
  platform.limitReads(2);
  // Unlike an empty delivery, a failed read does not mark the end and loses no bytes: the next
  // read brings "cd".
  platform.failCall(PlatformCall::kRead, 2, EIO);
  openFile("abcdef\r\ngh");
  EXPECT_EQ(nextLine(), "ab");  // the text stops where the failure struck
  EXPECT_EQ(pendingIoError, EIO);
  EXPECT_FALSE(reader.atEnd());  // the code is pending
  EXPECT_EQ(ioResult(), EIO);
  EXPECT_EQ(nextLine(), "cdef");  // read 3 tries again from where reading stopped
  EXPECT_EQ(nextLine(), "gh");
}

TEST_F(TextReaderTest, FailedRefillForTheLfAfterCrEndsTheLineEnd) {
  platform.limitReads(3);
  // Read 1 delivers "ab" and the CR; read 2, made to look for the LF, is the one that fails.
  platform.failCall(PlatformCall::kRead, 2, EIO);
  openFile("ab\r\ncd");
  EXPECT_EQ(nextLine(), "ab");
  EXPECT_EQ(ioResult(), EIO);
  // The LF was not consumed with the CR, so it now starts a line of its own.
  EXPECT_EQ(nextLine(), "\ncd");
}

TEST_F(TextReaderTest, AtEndIsTrueWhenItsRefillFailsAndTheCodeStaysPending) {
  platform.failCall(PlatformCall::kRead, 2, EIO);
  openFile("ab\r\n");
  EXPECT_EQ(nextLine(), "ab");
  // All 4 bytes came with read 1, so it is atEnd that triggers the failing read 2. It answers true
  // here because the code was not yet pending when it was called.
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(ioResult(), EIO);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(ioResult(), 0);
}

// --- open and close

// --- the scan view

// Over the block layer the view runs on over the bytes that the next
// refills deliver in place, and consumeTo crosses those refills; over the
// platform alone it holds one refill's bytes. Either way the end mark
// stands behind it, and consumeTo tells whether the next look may give it.
TEST_F(TextReaderTest, ScanViewHoldsTheBytesInPlaceAndConsumeToCrossesTheirRefills) {
  const std::string text = letters(300) + " ";
  platform.setFile("in", text);
  BlockPlatform blocks(platform, 4096);
  TextReader inPlace(blocks);
  inPlace.open(LineText("in"));
  ASSERT_EQ(ioResult(), 0);
  ASSERT_TRUE(inPlace.refillScanView());
  TextReader::ScanView view = inPlace.scanView();
  ASSERT_EQ(view.end - view.begin, 301);
  EXPECT_EQ(view.end[0], kEofMark);
  EXPECT_FALSE(inPlace.consumeTo(view.begin + 200));  // past the refill at 128
  EXPECT_EQ(inPlace.scanView().begin, view.begin + 200);
  EXPECT_EQ(inPlace.peekChar(), text[200]);
  EXPECT_TRUE(inPlace.consumeTo(view.end));  // the next look refills
  EXPECT_FALSE(inPlace.refillScanView());
  EXPECT_TRUE(inPlace.atEnd());
  EXPECT_EQ(ioResult(), 0);

  openFile(text);
  ASSERT_TRUE(reader.refillScanView());
  view = reader.scanView();
  ASSERT_EQ(view.end - view.begin, 128);
  EXPECT_EQ(view.end[0], kEofMark);
  EXPECT_FALSE(reader.consumeTo(view.begin + 127));
  EXPECT_TRUE(reader.consumeTo(view.end));
  ASSERT_TRUE(reader.refillScanView());
  EXPECT_EQ(reader.peekChar(), text[128]);
}

TEST_F(TextReaderTest, MissingFileLeavesReaderClosedThenInputStores104) {
  reader.open(LineText("absent"));
  EXPECT_EQ(ioResult(), ENOENT);
  EXPECT_FALSE(reader.isOpen());

  LineText line("xy");
  reader.readLine(line);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(ioResult(), kIoErrorReaderNotOpen);
  // On a closed reader atEnd stores the code itself; the one from readLine was fetched just above.
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(ioResult(), kIoErrorReaderNotOpen);
}

TEST_F(TextReaderTest, OnlyTheFirst79CharactersOfTheNameReachThePlatform) {
  const std::string longName = letters(90);
  // The file exists under the cut name alone, so opening succeeds only if the reader shortens the
  // 90 characters to 79.
  platform.setFile(longName.substr(0, 79), "ok");
  reader.open(LineText(longName));
  EXPECT_EQ(ioResult(), 0);
  ASSERT_EQ(platform.namesOpened().size(), 1U);
  EXPECT_EQ(platform.namesOpened()[0], longName.substr(0, 79));
  EXPECT_STREQ(reader.name(), longName.substr(0, 79).c_str());
  EXPECT_EQ(nextLine(), "ok");
}

TEST_F(TextReaderTest, OpenIgnoresAndKeepsAPendingCode) {
  platform.setFile("in", "ab");
  storeIoError(9);
  reader.open(LineText("in"));
  EXPECT_TRUE(reader.isOpen());
  // Fetched before reading, since with 9 still pending nextLine would return an empty line.
  EXPECT_EQ(ioResult(), 9);
  EXPECT_EQ(nextLine(), "ab");
}

TEST_F(TextReaderTest, OpeningAnOpenReaderClosesItFirst) {
  openFile("first");
  platform.setFile("other", "second");
  reader.open(LineText("other"));
  EXPECT_EQ(ioResult(), 0);
  // The one release is that of "in", and the one channel left open is that of "other".
  EXPECT_EQ(platform.callCount(PlatformCall::kRelease), 1);
  EXPECT_EQ(platform.openChannelCount(), 1U);
  EXPECT_EQ(nextLine(), "second");
}

TEST_F(TextReaderTest, CloseReleasesAndCloseOfAClosedReaderStores103) {
  openFile("ab");
  reader.close();
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(platform.openChannelCount(), 0U);
  EXPECT_FALSE(reader.isOpen());
  reader.close();
  EXPECT_EQ(ioResult(), kIoErrorFileNotOpen);
}

TEST_F(TextReaderTest, FailedReleaseStoresItsCodeAndClosesAnyway) {
  platform.failCall(PlatformCall::kRelease, 1, EIO);
  openFile("ab");
  storeIoError(5);  // close acts regardless of a pending code
  reader.close();
  // The release failure replaces the pending 5: the later code wins.
  EXPECT_EQ(ioResult(), EIO);
  EXPECT_FALSE(reader.isOpen());
}

TEST_F(TextReaderTest, EmptyNameReadsStandardInputAndCloseDoesNotReleaseIt) {
  platform.setStandardInput("typed\r\n");
  reader.open(LineText());
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(nextLine(), "typed");
  EXPECT_TRUE(reader.atEnd());
  reader.close();
  EXPECT_EQ(ioResult(), 0);
  // Standard input is already open and not owned by the reader, so there is neither an open nor a
  // release.
  EXPECT_EQ(platform.callCount(PlatformCall::kOpenForReading), 0);
  EXPECT_EQ(platform.callCount(PlatformCall::kRelease), 0);
}

}  // namespace
}  // namespace textio
