#pragma once

#include <cstddef>
#include <cstdint>

#include "numtext/extended_real.h"
#include "numtext/short_decimal.h"
#include "textio/line_text.h"

namespace numtext {

// The width of a table cell: the text of a finite value with 15 significant
// digits fills it exactly (sign, first digit, ".", 14 digits, "E", exponent
// sign, four exponent digits), so a cell has no blanks in front.
inline constexpr std::int16_t kCellWidth = 23;

// The place of the "." in the text of a finite value (0-based): after the
// sign and the first digit.
inline constexpr std::size_t kCellPointPlace = 2;

// The scientific text of value, right-aligned in a field of width characters,
// stored into text, replacing what it held. Significant digits
// s = width - 8, kept within 2..18. A finite value gives sign (" " or "-"),
// one digit, "." and s-1 digits, "E", the exponent sign and four exponent
// digits; infinities give "INF" / "-INF", a NaN "NAN". The digits come from
// an 18-digit integer obtained by scaleByPowerOfTen and are rounded half up
// to s digits. A width below the text's length never cuts it; widths above
// 255 act as 255. Runs in conversion mode and leaves every arithmetic flag
// clear; never fails.
void formatScientific(double value, std::int16_t width, textio::LineText& text) noexcept;

// A table cell from the value that the reading gives: when value rounds
// (once, to nearest with ties to even) to a finite double, formatScientific
// of that double with width kCellWidth, stored into text, and true;
// otherwise false, and text unchanged. The rounded double is not packed and
// tested again: a normal one goes straight to the cell's integer path.
// point takes the place of the ".", written with the rest of the cell, so
// that no later store changes it. Domain: value finite.
bool formatRoundedCell(const ExtendedReal& value, textio::LineText& text,
                       char point = '.') noexcept;
// formatRoundedCell with the cell's kCellWidth characters stored at
// cell[0 .. kCellWidth - 1], for a caller that builds the cell where it is
// written: true, or false with nothing stored. cell[kCellWidth] and
// cell[kCellWidth + 1] may be overwritten on the way. Domain: value finite,
// cell has room for kCellWidth + 2 characters.
bool formatRoundedCellAt(const ExtendedReal& value, char* cell, char point) noexcept;

// The text that formatScientific gives with width kCellWidth for the double nearest
// to the value of a token with a ShortDecimal (digits not 0), stored into
// text: sign, the first digit, ".", the next 14 digits, "E" and the
// exponent, with point in the place of the ".". Integer code only: touches no
// arithmetic flag.
void formatShortDecimalCell(const ShortDecimal& shown, textio::LineText& text,
                            char point = '.') noexcept;
// formatShortDecimalCell with the cell stored at cell[0 .. kCellWidth - 1];
// cell[kCellWidth] and cell[kCellWidth + 1] may be overwritten on the way.
// Domain: that of formatShortDecimalCell, and cell has room for
// kCellWidth + 2 characters.
void formatShortDecimalCellAt(const ShortDecimal& shown, char* cell, char point) noexcept;

}  // namespace numtext
