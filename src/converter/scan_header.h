#pragma once

#include <cstdint>
#include <string_view>

#include "converter_state.h"

namespace converter {

inline constexpr std::string_view kCountMarker = "X ...";
inline constexpr std::string_view kHeaderMarker = "X";
inline constexpr std::int16_t kExtraLineThresholds[] = {5, 9, 13, 17, 21};
inline constexpr std::int16_t kMaxColumnCount = 32767;

// What each line that the header scan reads is to it.
enum class HeaderLine : std::uint8_t {
  kPreamble,          // before the count-marker line
  kCountMarkerLine,   // the first line containing "X ..."
  kBlockLine,         // a line of the column block, not empty
  kBlockEnd,          // the empty line that ends the column block
  kBeforeMarker,      // after the block, without a capital "X"
  kHeaderMarkerLine,  // the line containing a capital "X" that ends the scan
  kExtraLine,         // one of the extra lines skipped after it
};

// Shown every line the header scan reads, for a caller that reports on the
// header. The scan calls it once after every read, with the line as read,
// also for a read at the end of the input (an empty line, nothing consumed).
class HeaderScanWatcher {
 public:
  virtual void lineRead(HeaderLine kind, const textio::LineText& line) noexcept = 0;

 protected:
  ~HeaderScanWatcher() = default;
};

// Reads past the listing's header:
//   1. lines up to and including the first one containing "X ...";
//   2. the column block: lines up to and including the first empty one,
//      each counted into state.columnCount (at most 32767; the rest of the
//      block is still read);
//   3. lines up to and including the next one containing a capital "X";
//   4. one more line for each threshold 5, 9, 13, 17, 21 below columnCount.
// Returns true when the data section was found: columnCount >= 1 and the
// reader stands at the first line of the data. False when phase 1 or
// phase 3 met the end of the input, or a code became pending (every read
// then yields an empty line and atEnd stays false): the scan stops there.
// The scan fetches no code.
// watcher, when given, is shown every line read.
bool scanHeader(ConverterState& state, HeaderScanWatcher* watcher = nullptr) noexcept;

}  // namespace converter
