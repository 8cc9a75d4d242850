#pragma once

#include "numtext/extended_real.h"
#include "numtext/short_decimal.h"
#include "textio/text_reader.h"

namespace numtext {

// Reads the next number from reader: skips separators (every byte up to 0x20
// except the end mark 0x1A), collects the following run of bytes above 0x20
// (keeping the first 64, consuming and dropping the rest) and converts it:
// the grammar of scanNumber, the value of numberValue. The byte that ended
// the token stays unread.
// Results: the value; +0 with no code when no token remains before the end;
// +0 and code 106 for a token that is not a number (it is consumed all the
// same); +0 and nothing consumed while a code is pending; +0 and 104 on a
// reader that is not open. A failed refill ends the search or the token
// where it struck and leaves its code pending.
ExtendedReal readNumber(textio::TextReader& reader) noexcept;

// readNumber, telling the caller whether its next end test and fetch of the
// code can be skipped: lookMayEnd is false only when no code is pending, the
// reader is open and the next byte is in hand and not the end mark, so that
// atEnd() would be false without a refill and ioResult() would give 0.
ExtendedReal readNumber(textio::TextReader& reader, bool& lookMayEnd) noexcept;

// readNumber with lookMayEnd, also giving the number's ShortDecimal when it
// has one and was scanned where it stands in the buffer (else digits 0).
// When it gives one, it returns +0 instead of the number's value: the digits
// stand for the value, whose cell text they decide.
ExtendedReal readNumber(textio::TextReader& reader, bool& lookMayEnd, ShortDecimal& shown) noexcept;

}  // namespace numtext
