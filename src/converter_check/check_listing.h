#pragma once

#include <cstddef>
#include <cstdint>

#include "listing_watch.h"
#include "textio/line_text.h"
#include "textio/platform.h"

namespace converter_check {

// How far the run would get with its names.
enum class NameOutcome : std::uint8_t {
  kNoWord,            // the command line holds no word: status 100
  kTooLong,           // the base name is over 75 bytes: status 1
  kListingNotOpened,  // the listing cannot be opened: status 1
  kListingOpened,     // the listing opens; the header and data were read
};

// The header as the converter's scan meets it. Line numbers are 1-based;
// 0 stands for a line that was not found.
struct HeaderFacts {
  std::uint64_t linesBefore = 0;  // preamble lines before the count-marker line
  std::uint64_t countMarkerLine = 0;
  textio::LineText countMarkerText;
  std::uint64_t blockFirstLine = 0;  // the first line of the column block
  std::uint64_t blockLines = 0;      // its lines that are not empty
  bool blockEndedAtEnd = false;      // the listing ended inside the block
  std::int16_t columnCount = 0;      // values per row, the empty line counted
  std::uint64_t linesBeforeMarker = 0;
  std::uint64_t headerMarkerLine = 0;
  textio::LineText headerMarkerText;
  std::uint64_t extraLines = 0;      // extra lines the scan reads after the marker
  std::uint64_t extraLinesRead = 0;  // of them, lines that were there
  bool dataFound = false;            // both markers found: the data section starts
  int readCode = 0;                  // a failed read of the header
};

// Why the data end.
enum class DataEnd : std::uint8_t {
  kEndOfListing,  // the physical end of the listing
  kEndMark,       // a 1Ah byte
  kNotANumber,    // a token that is no number
  kBeyondDouble,  // a value no double can hold
  kReadFailed,    // a read of the listing failed
};

struct DataFacts {
  Place begin;  // where the data begin
  std::uint64_t beginOffset = 0;
  std::uint64_t values = 0;  // values the table would hold
  DataEnd end = DataEnd::kEndOfListing;
  std::uint64_t endOffset = 0;  // the offset of the end: the 1Ah mark, or where reading stopped
  Place endPlace;
  // The token that ends the data (kNotANumber, kBeyondDouble), or the
  // number right in front of the end that is not written (droppedAtEnd):
  // its place, its first bytes, its length, and whether its start lay
  // before the bytes still kept (then place and text are of the part kept).
  bool droppedAtEnd = false;
  Place tokenPlace;
  textio::LineText tokenText;
  std::uint64_t tokenLength = 0;
  bool tokenCut = false;
  int readCode = 0;
};

// Everything the check learns, for the report.
struct Findings {
  NameOutcome names = NameOutcome::kNoWord;
  textio::LineText baseName;
  std::size_t ownNameLength = 0;  // of the base name's last part, without its folders
  textio::LineText inputName;
  textio::LineText outputName;
  int listingCode = 0;  // why the listing does not open
  textio::FileLook listingLook;
  bool endsWithSuffix = false;  // the base name ends in ".O" or ".o"
  textio::FileLook baseLook;    // the base name itself as a file name
  textio::LineText smallSuffixName;
  textio::FileLook smallSuffixLook;  // BASE.o
  textio::FileLook tableLook;
  bool tableRefused = false;  // the run could not take the table
  HeaderFacts header;
  LineEndCounts lineEnds;
  std::uint64_t lineEndBytes = 0;  // of the span, the bytes looked at
  DataFacts data;
  int status = 0;                // the converter's status for this listing
  std::uint64_t tableBytes = 0;  // the table's size with status 0 (and 3: 0)
};

// Reads the listing of the base name that watch's argument text holds, as
// the converter would, and learns what the converter would do: with the
// same command-line word, header scan, text reader and number reading.
// Opens the listing for reading alone; creates, writes, empties and locks
// nothing, and looks at the table only through lookAtFile. watch passes
// every call to the system's platform; the listing is read through it.
Findings checkListing(ListingWatch& watch) noexcept;

}  // namespace converter_check
