#pragma once

#include <cstdint>

#include "numtext/extended_real.h"
#include "numtext/short_decimal.h"
#include "precondition/precondition.h"
#include "textio/text_reader.h"

namespace numtext {

// The value of a number that has a ShortDecimal: its digits times ten to
// the power that puts the first one at its exponent, the bits that the
// number's token gives. Raises no flag. Domain: shown.digits is not 0.
ExtendedReal shortDecimalValue(const ShortDecimal& shown) noexcept;

// What readNumber gives for one token: the number's value, or for a number
// whose cell its few digits decide (a ShortDecimal) those digits, which
// stand for the value; and whether the caller's next end test and fetch of
// the code can be skipped.
//
// Invariants: kind() tells which of the three the result holds (the third,
// kCellWritten, only from the readNumber that writes cells: the number's
// cell is then written and nothing else is held); a
// kShortDecimal result holds digits from 1 to 10^15 - 1. Every result that
// is no number's (no token, a token that is no number, a pending code, a
// closed reader) is the value +0. value() is the value in both kinds, so a
// caller that takes it alone is never wrong: for digits it only costs the
// arithmetic that formatting them as they stand saves. A caller that always
// runs the end test and fetches the code, whatever lookMayEnd() says, is
// never wrong either.
class NumberRead {
 public:
  enum class Kind : std::uint8_t { kValue, kShortDecimal, kCellWritten };

  static NumberRead ofValue(const ExtendedReal& value, bool lookMayEnd) noexcept {
    return NumberRead(value, lookMayEnd);
  }
  static NumberRead ofCellWritten(bool lookMayEnd) noexcept {
    return NumberRead(Kind::kCellWritten, lookMayEnd);
  }
  static NumberRead ofShortDecimal(const ShortDecimal& shown, bool lookMayEnd) noexcept {
    CONVERTER_PRECONDITION(shown.digits != 0);
    return NumberRead(shown, lookMayEnd);
  }

  Kind kind() const noexcept { return kind_; }
  // The number's value (+0 where no number was read). Domain: kind() is not
  // kCellWritten.
  ExtendedReal value() const noexcept {
    CONVERTER_PRECONDITION(kind() != Kind::kCellWritten);
    return kind() == Kind::kValue ? value_ : shortDecimalValue(shown_);
  }
  // The digits that stand for the value. Domain: kind() is kShortDecimal.
  ShortDecimal shortDecimal() const noexcept {
    CONVERTER_PRECONDITION(kind() == Kind::kShortDecimal);
    return shown_;
  }
  // False only when no code is pending, the reader is open and the next
  // byte is in hand and not the end mark, so that atEnd() would be false
  // without a refill and ioResult() would give 0.
  bool lookMayEnd() const noexcept { return lookMayEnd_; }

 private:
  NumberRead(const ExtendedReal& value, bool lookMayEnd) noexcept
      : value_(value), kind_(Kind::kValue), lookMayEnd_(lookMayEnd) {}
  NumberRead(const ShortDecimal& shown, bool lookMayEnd) noexcept
      : shown_(shown), kind_(Kind::kShortDecimal), lookMayEnd_(lookMayEnd) {}
  NumberRead(Kind kind, bool lookMayEnd) noexcept
      : value_(), kind_(kind), lookMayEnd_(lookMayEnd) {}

  union {
    ExtendedReal value_;  // kind_ is kValue
    ShortDecimal shown_;  // kind_ is kShortDecimal
  };
  Kind kind_;
  bool lookMayEnd_;
};

// Reads the next number from reader: skips separators (every byte up to 0x20
// except the end mark 0x1A), collects the following run of bytes above 0x20
// (keeping the first 64, consuming and dropping the rest) and converts it:
// the grammar of scanNumber, the value of numberValue. A number scanned
// where it stands in the reader's bytes comes as its ShortDecimal when it
// has one; every other number as its value. The byte that ended the token
// stays unread.
// Results: the number; +0 with no code when no token remains before the end;
// +0 and code 106 for a token that is not a number (it is consumed all the
// same); +0 and nothing consumed while a code is pending; +0 and 104 on a
// reader that is not open. A failed refill ends the search or the token
// where it struck and leaves its code pending.
NumberRead readNumber(textio::TextReader& reader) noexcept;

// readNumber, save that a number whose cell its text gives character for
// character is not converted: its cell (the 23 characters of a cell of the
// table, with point in the place of the ".") is written at cell[0..22] and
// the result has kind kCellWritten. Those are the numbers written in one of
// the forms
//   [+|-] d . [digits] [(E|e) [+|-] one or two digits]   (up to 6 digits behind the point)
//   [+|-] d [digits]                                      (up to 8 digits in all)
// with d from 1 to 9, whose token ends inside the reader's view: their
// cells show their digits as they stand. So are the numbers of
// 16 to 18 significant digits whose cell those digits decide: those whose
// last three of 18 digits (zeros appended) lie outside 381 to 619 and whose
// first digit's exponent is within 200 of zero. cell[23] and cell[24] may be
// overwritten; cell[0..24] is untouched for every other result. Domain: cell
// has room for 25 characters, no code is pending and reader is open (the
// guard of a loop that tests both before its first value and after each
// step that may change them).
NumberRead readNumber(textio::TextReader& reader, char* cell, char point) noexcept;

}  // namespace numtext
