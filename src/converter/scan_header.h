#pragma once

#include <cstdint>
#include <string_view>

#include "converter_state.h"

namespace converter {

inline constexpr std::string_view kCountMarker = "X ...";
inline constexpr std::string_view kHeaderMarker = "X";
inline constexpr std::int16_t kExtraLineThresholds[] = {5, 9, 13, 17, 21};
inline constexpr std::int16_t kMaxColumnCount = 32767;

// Reads past the listing's header and sets state.columnCount (>= 1):
//   1. lines up to and including the first one containing "X ...";
//   2. the column block: lines up to and including the first empty one,
//      each counted (at most 32767; the rest of the block is still read);
//   3. lines up to and including the next one containing a capital "X";
//   4. one more line for each threshold 5, 9, 13, 17, 21 below columnCount.
// Phases 1 and 3 also end at the end of the input and whenever a code is
// pending; the scan fetches no code.
void scanHeader(ConverterState& state) noexcept;

}  // namespace converter
