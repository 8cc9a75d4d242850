// Any token of 1 to 64 bytes: a failure leaves the value untouched, a
// success yields a value that is not infinite and never a NaN, and the
// arithmetic flags are clear afterwards whatever they were before.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "numtext/extended_real.h"
#include "numtext/parse_number_token.h"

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
  return 0;
}
