#pragma once

// The shape of a table the converter writes, for tests and fuzz targets that
// cannot predict its cells: whole 24-byte cells, every row of the same number
// of cells ended by CR LF, and at most one row cut short at the end.

#include <cstddef>
#include <string_view>

namespace converter {

// Whether cell is one cell as written: sign or blank, digit, ",", 14 digits,
// "E", exponent sign, four digits, ";".
inline bool isCellText(std::string_view cell) {
  if (cell.size() != 24 || (cell[0] != ' ' && cell[0] != '-') || cell[2] != ',' ||
      cell[17] != 'E' || (cell[18] != '+' && cell[18] != '-') || cell[23] != ';') {
    return false;
  }
  for (std::size_t i = 1; i < 23; ++i) {
    if (i == 2 || i == 17 || i == 18) continue;
    if (cell[i] < '0' || cell[i] > '9') return false;
  }
  return true;
}

// Whether table is well formed; columns, when not 0, is the row length it
// must have.
inline bool isWellFormedTable(std::string_view table, std::size_t columns = 0) {
  std::size_t inRow = 0;
  std::size_t at = 0;
  while (at < table.size()) {
    if (table.substr(at, 2) == "\r\n") {
      if (inRow == 0 || (columns != 0 && inRow != columns)) return false;
      columns = inRow;
      inRow = 0;
      at += 2;
      continue;
    }
    if (!isCellText(table.substr(at, 24))) return false;
    ++inRow;
    if (columns != 0 && inRow > columns) return false;
    at += 24;
  }
  return true;
}

}  // namespace converter
