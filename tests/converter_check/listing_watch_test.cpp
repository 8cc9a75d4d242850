#include "listing_watch.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/scripted_platform.h"
#include "textio/text_reader.h"

namespace converter_check {
namespace {

// The line and column of every offset of text, counted the plain way: a CR
// ends a line, and so does the LF right after it.
Place plainPlaceOf(const std::string& text, std::size_t offset) {
  Place place;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\r') {
      ++place.line;
      place.column = 1;
      if (i + 1 < offset && text[i + 1] == '\n') ++i;
    } else {
      ++place.column;
    }
  }
  return place;
}

// A reader of text through the watch, in deliveries of at most
// deliveryBytes.
struct WatchedListing {
  WatchedListing(const std::string& text, std::size_t deliveryBytes) {
    textio::ioResult();
    platform.setFile("t.O", text);
    platform.limitReads(deliveryBytes);
    reader.open(textio::LineText("t.O"));
    EXPECT_EQ(textio::ioResult(), 0);
    watch.watch(reader.channel());
  }
  textio::ScriptedPlatform platform;
  ListingWatch watch{platform};
  textio::TextReader reader{watch};
};

// Every place of text, read through the watch in deliveries of a few bytes
// each, so that line ends fall across every boundary.
void expectPlainPlaces(const std::string& text, std::size_t deliveryBytes) {
  WatchedListing listing(text, deliveryBytes);
  textio::TextReader& reader = listing.reader;
  const ListingWatch& watch = listing.watch;
  for (std::size_t offset = 0;; ++offset) {
    ASSERT_TRUE(reader.checkRead());
    const std::uint8_t next = reader.peekChar();
    ASSERT_EQ(watch.offsetOf(reader), offset);
    const Place place = watch.placeOf(offset);
    const Place plain = plainPlaceOf(text, offset);
    EXPECT_EQ(place.line, plain.line) << "offset " << offset << ", deliveries " << deliveryBytes;
    EXPECT_EQ(place.column, plain.column)
        << "offset " << offset << ", deliveries " << deliveryBytes;
    if (offset == text.size()) break;
    ASSERT_EQ(next, static_cast<std::uint8_t>(text[offset]));
    reader.skipChar();
  }
}

TEST(ListingWatch, PlacesAgreeWithPlainCountingAcrossEveryDeliveryBoundary) {
  const std::string text = "ab\r\ncd\r\re\n\nf\r\n\r\ng\rh\r";
  for (std::size_t bytes = 1; bytes <= 5; ++bytes) expectPlainPlaces(text, bytes);
  // Long lines and deliveries of the reader's full size.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += std::string(static_cast<std::size_t>(i * 7), 'x') + "\r\n";
  expectPlainPlaces(wide, 128);
  expectPlainPlaces(wide, 100);
}

// The line ends the watch counts in text, read in deliveries of bytes.
LineEndCounts lineEndsOf(const std::string& text, std::size_t bytes) {
  WatchedListing listing(text, bytes);
  textio::TextReader& reader = listing.reader;
  const ListingWatch& watch = listing.watch;
  while (watch.delivered() < text.size() && reader.checkRead()) {
    reader.peekChar();
    reader.consumeTo(reader.scanView().begin + reader.bufferedCount());
  }
  return watch.lineEnds();
}

// CR LF, CR alone, LF alone and CR CR LF, in that order.
void expectLineEnds(const std::string& text, std::uint64_t crLf, std::uint64_t crAlone,
                    std::uint64_t lfAlone, std::uint64_t crCrLf) {
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{2}, std::size_t{128}}) {
    const LineEndCounts counts = lineEndsOf(text, bytes);
    EXPECT_EQ(counts.crLf, crLf) << bytes;
    EXPECT_EQ(counts.crAlone, crAlone) << bytes;
    EXPECT_EQ(counts.lfAlone, lfAlone) << bytes;
    EXPECT_EQ(counts.crCrLf, crCrLf) << bytes;
  }
}

TEST(ListingWatch, CountsLineEndsOfTheFirstSpanUpToAnEndMark) {
  expectLineEnds("a\r\nb\rc\nd\r\r\ne\r", 2, 3, 1, 1);
  expectLineEnds("a\nb\n\x1a\n\r\n", 0, 0, 2, 0);
  // A CR LF across the end of the span counts; what follows does not.
  std::string longLine(kLineEndSpan - 1, 'x');
  longLine += "\r\n\r\n";
  expectLineEnds(longLine, 1, 0, 0, 0);
}

// The calls that a Platform gives defaults reach the platform beneath, not
// the defaults: a cut shortens the file, and a stop hold is held.
TEST(ListingWatch, PassesTheCallsWithDefaultsThrough) {
  textio::ScriptedPlatform platform;
  ListingWatch watch(platform);
  textio::Channel channel = -1;
  ASSERT_EQ(watch.createForWriting("t.CSV", channel), 0);
  std::size_t taken = 0;
  const std::string bytes = "1;2;3;";
  ASSERT_EQ(watch.write(channel, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                        taken),
            0);
  EXPECT_EQ(watch.cutBack(channel, 2), 0);
  EXPECT_EQ(platform.fileBytes("t.CSV"), "1;");
  watch.holdStop(channel);
  EXPECT_TRUE(platform.stopHeld());
  EXPECT_EQ(watch.release(channel), 0);
}

}  // namespace
}  // namespace converter_check
