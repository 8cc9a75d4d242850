#pragma once

#include <cstdint>
#include <string_view>

#include "textio/line_text.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace converter {

inline constexpr std::string_view kInputSuffix = ".O";
inline constexpr std::string_view kOutputSuffix = ".CSV";

// Exit statuses of a run.
inline constexpr int kExitDone = 0;            // the conversion ended
inline constexpr int kExitInputNotOpened = 1;  // listing not opened, or table not taken
inline constexpr int kExitIoFailure = 2;       // a read, write or close failed during the run
inline constexpr int kExitNoData = 3;          // the header scan met the end of the listing
inline constexpr int kExitNoArgument = 100;    // no word on the command line
inline constexpr int kExitBreak = 255;         // a break request stopped the run

// Longest base name accepted: with ".CSV" it still fits the 79 characters
// of a file name that reach the file system.
inline constexpr std::size_t kMaxBaseNameLength = 75;

// All state of one run. It lives for the whole run and is touched by one
// thread only. The double of the value just read and the value's place in
// its row are locals of the row conversion: nothing reads them outside it.
struct ConverterState {
  explicit ConverterState(textio::Platform& platform) noexcept
      : input(platform), output(platform) {}

  textio::LineText inputName;
  textio::LineText outputName;
  textio::LineText lineBuffer;   // each header line, then each cell's text
  std::int16_t columnCount = 0;  // values per table row, set by scanHeader
  textio::TextReader input;      // the listing
  textio::TextWriter output;     // the table
};

}  // namespace converter
