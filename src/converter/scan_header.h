#pragma once

#include <cstdint>
#include <string_view>

#include "converter_state.h"

namespace converter {

inline constexpr std::string_view kCountMarker = "X ...";
inline constexpr std::string_view kHeaderMarker = "X";
inline constexpr std::int16_t kExtraLineThresholds[] = {5, 9, 13, 17, 21};
inline constexpr std::int16_t kMaxColumnCount = 32767;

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
bool scanHeader(ConverterState& state) noexcept;

}  // namespace converter
