#pragma once

#include <cstdint>
#include <string_view>

#include "converter_state.h"

namespace converter {

inline constexpr std::string_view kDecimalPoint = ".";
inline constexpr char kDecimalComma = ',';
inline constexpr char kCellTerminator = ';';

// Converts the data section into the table (domain: columnCount >= 1, as
// scanHeader sets it when it finds the data): every value read becomes its
// scientific text of numtext::kCellWidth characters with the point replaced
// by a comma, then ";"; every columnCount cells end with CR LF. Ends when atEnd() is true after a
// read (that value is dropped), or when ioResult() returns a code (that
// value is dropped too), or when a value does not round to a finite double
// (dropped, as if the data ended there).
// Returns the code fetched by the error test (106 for a token that is not a
// number, another code for a failed read or write), or 0 when the end test
// or an out-of-range value ended it. After an end test whose refill failed,
// that failure's code is still pending.
std::int16_t convertRows(ConverterState& state) noexcept;

}  // namespace converter
