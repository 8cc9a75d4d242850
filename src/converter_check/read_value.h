#pragma once

#include <cmath>

#include "numtext/extended_real.h"
#include "numtext/read_number.h"
#include "textio/text_reader.h"

namespace converter_check {

// One value as the row conversion reads it.
struct ValueRead {
  // Whether it rounds to a finite double, so that the conversion would
  // write its cell (when the end and error tests let it).
  bool finite = true;
  // false only when the reading has seen that the end test would be false
  // and no code is pending, so that neither test is needed.
  bool lookMayEnd = true;
};

// Reads the next value exactly as the row conversion does: the one place
// where the check calls the number layer.
inline ValueRead readValue(textio::TextReader& reader) noexcept {
  const numtext::NumberRead number = numtext::readNumber(reader);
  ValueRead read;
  read.lookMayEnd = number.lookMayEnd();
  // A number of few digits is finite; any other is finite when its one
  // rounding to a double is.
  read.finite = number.kind() == numtext::NumberRead::Kind::kShortDecimal ||
                std::isfinite(number.value().toDouble<numtext::FlagRaising::kSkip>());
  return read;
}

}  // namespace converter_check
