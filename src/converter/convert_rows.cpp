#include "convert_rows.h"

#include <cstddef>
#include <string_view>

#include "numtext/extended_real.h"
#include "numtext/format_scientific.h"
#include "numtext/read_number.h"
#include "precondition/precondition.h"
#include "textio/io_result.h"

namespace converter {

namespace {

// The characters of a cell's text; kCellTerminator follows them.
constexpr auto kCellTextLength = static_cast<std::size_t>(numtext::kCellWidth);

// Handles one value: read, convert, format, the end and error tests, write.
// Returns true when the conversion goes on; otherwise stores in code the
// error test's code (0 when the end test or an out-of-range value ended it).
bool convertValue(ConverterState& state, std::int16_t& code) noexcept {
  // The cell is built where the writer places its next bytes, so that it is
  // not copied; until it is placed it is no output, so a value that the
  // tests below drop leaves the table as it was. A number whose text or
  // digits give its cell has it written there by the reading.
  char* const cell = state.output.buildPlace();
  const numtext::NumberRead read = numtext::readNumber(state.input, cell, kDecimalComma);
  bool finite = true;
  if (read.kind() == numtext::NumberRead::Kind::kCellWritten) [[likely]] {
  } else if (read.kind() == numtext::NumberRead::Kind::kShortDecimal) {
    // A number of few digits shows them as they stand: the formatting of
    // its double would give the same text, so the double is not formed.
    numtext::formatShortDecimalCellAt(read.shortDecimal(), cell, kDecimalComma);
  } else {
    // One rounding, to nearest with ties to even; beyond the largest double
    // the result is an infinity, which no cell can show and which ends the
    // data, so every value before it is finite. No flag is read in the run,
    // so its common path raises none.
    finite = numtext::formatRoundedCellAt(read.value(), cell, kDecimalComma);
  }
  // After the formatting, which may store behind the text.
  cell[kCellTextLength] = kCellTerminator;
  // The formatting puts the comma in the place of the point itself, with
  // the rest of the cell, rather than a store of its own afterwards.
  CONVERTER_PRECONDITION(!finite || (cell[numtext::kCellPointPlace] == kDecimalComma &&
                                     std::string_view(cell, kCellTextLength).find(kDecimalPoint) ==
                                         std::string_view::npos));
  // The end test comes first, but it is false while a code is pending, so a
  // pending failure always reaches the error test. Where the reading has
  // seen that the end test is false and no code is pending, both are known.
  code = 0;
  if (read.lookMayEnd()) {
    if (state.input.atEnd()) return false;
    code = textio::ioResult();
    if (code > 0) return false;
  }
  // A value no double can hold ends the data like a token that is no number.
  if (!finite) return false;
  if (state.output.placeBuiltTextThenCharClear(kCellTextLength)) return true;
  code = textio::ioResult();
  return false;
}

}  // namespace

// Kept out of its caller: inlined up into the program's entry, which the
// compiler takes as code run once, the loop would be compiled for size,
// with division instructions in place of the multiplications by constants
// of the cell's digit splits, far slower on many processors.
[[gnu::noinline]] std::int16_t convertRows(ConverterState& state) noexcept {
  std::int16_t code = 0;
  // The values still to come in the row, counting the next one: the place
  // of the next value in its row (columnCount + 1 minus it), counted down
  // so that one decrement both steps it and tests the row's end. It lives
  // only while the rows run.
  const std::int16_t columnCount = state.columnCount;
  CONVERTER_PRECONDITION(columnCount >= 1);
  std::int16_t valuesLeft = columnCount;
  // A code pending or a reader not open ends the rows before the first
  // value, with that code, as the first reading's guard would. Past this
  // test no code is pending at the top of the loop: every step that may
  // store one is followed by its test, so neither the reading nor the
  // writing tests the guard again.
  if (!state.input.checkRead()) return textio::ioResult();
  for (;;) {
    if (!convertValue(state, code)) return code;  // a row cut short has no line end
    if (--valuesLeft == 0) {                      // columnCount >= 1: never below 0
      if (!state.output.endLineClear()) return textio::ioResult();
      valuesLeft = columnCount;
    }
  }
}

}  // namespace converter
