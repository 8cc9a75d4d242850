// Any token of 1 to 64 bytes: a failure leaves the value untouched, a
// success yields a value that is not infinite and never a NaN, and the
// arithmetic flags are clear afterwards whatever they were before. A token
// of token bytes only (all above 20h, so no separator and no end mark), read from a listing by
// readNumber, gives the same value on success, and +0 with code 106 on a
// failure; the cell-writing readNumber writes, where it writes a cell, the
// cell of the value's double.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numtext/extended_real.h"
#include "numtext/format_scientific.h"
#include "numtext/read_number.h"
#include "numtext_test_support.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/scripted_platform.h"
#include "textio/text_reader.h"

namespace {

// Whether every byte is one that readNumber keeps inside a token.
bool onlyTokenBytes(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] <= 0x20) return false;
  }
  return true;
}

// readNumber's result for the token alone on a listing line, with the code
// it leaves pending.
numtext::ExtendedReal readFromListing(const std::uint8_t* data, std::size_t size,
                                      std::int16_t& code) {
  textio::ScriptedPlatform platform;
  platform.setFile("t.O", std::string(reinterpret_cast<const char*>(data), size) + "\r\n");
  textio::TextReader reader(platform);
  reader.open(textio::LineText("t.O"));
  (void)textio::ioResult();
  const numtext::ExtendedReal value = numtext::readNumber(reader).value();
  code = textio::ioResult();
  reader.close();
  (void)textio::ioResult();
  return value;
}

// Whether the cell-writing readNumber, for the token alone on a listing
// line, either writes no cell or writes that of value's double.
bool writesTheCellOf(const std::uint8_t* data, std::size_t size,
                     const numtext::ExtendedReal& value) {
  textio::ScriptedPlatform platform;
  platform.setFile("t.O", std::string(reinterpret_cast<const char*>(data), size) + "\r\n");
  textio::TextReader reader(platform);
  reader.open(textio::LineText("t.O"));
  (void)textio::ioResult();
  char cell[25];
  const numtext::NumberRead read = numtext::readNumber(reader, cell, '.');
  (void)textio::ioResult();
  reader.close();
  (void)textio::ioResult();
  if (read.kind() != numtext::NumberRead::Kind::kCellWritten) return true;
  textio::LineText text;
  numtext::formatScientific(value.toDouble(), 23, text);
  numtext::clearArithmeticFlags();
  return text.view() == std::string_view(cell, 23);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > numtext::kMaxNumberTokenLength) return -1;
  numtext::setArithmeticFlags(numtext::ArithmeticFlags::kInexact);
  const numtext::ExtendedReal untouched = numtext::ExtendedReal::fromBits(0x1234, 0x5678);
  numtext::ExtendedReal value = untouched;
  const bool ok = numtext::parseNumberToken(data, size, value);
  if (numtext::arithmeticFlags() != 0) std::abort();  // nothing raised inside surfaces
  if (ok) {
    if (value.isInfinite() || value.isNaN()) std::abort();
    // A number token holds at least one digit or a point: its first byte is
    // a sign, a digit or the point.
    const std::uint8_t first = data[0];
    if (first != '+' && first != '-' && first != '.' && (first < '0' || first > '9')) std::abort();
    if (value.isNegative() != (first == '-')) std::abort();
  } else if (!value.sameBits(untouched)) {
    std::abort();
  }
  if (onlyTokenBytes(data, size)) {
    std::int16_t code = 0;
    const numtext::ExtendedReal read = readFromListing(data, size, code);
    if (ok ? (code != 0 || !read.sameBits(value))
           : (code != textio::kIoErrorNotANumber || !read.sameBits(numtext::ExtendedReal{}))) {
      std::abort();
    }
    if (ok && !writesTheCellOf(data, size, value)) std::abort();
  }
  return 0;
}
