#pragma once

// Entry points into the number text layer that the tests, the fuzz targets
// and the benchmarks call and the tool does not: each runs one stage, or a
// token held in memory, through the layer's own code.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion_flags_scope.h"
#include "number_token.h"
#include "number_value.h"
#include "numtext/extended_real.h"

namespace numtext {

// Replaces the calling thread's sticky flags, as a caller's mode would hold
// them before a conversion.
inline void setArithmeticFlags(std::uint8_t flags) noexcept {
  detail::arithmeticFlagState = flags;
}

// Checks the whole of token[0 .. length-1] (length 1 to 64) against the
// number grammar of scanNumber: true, with out filled in, when all of it is
// one number; false otherwise (out then unspecified). out.mantissa points
// into token. Scans a copy of the bytes followed by zeros, so token itself
// needs no readable bytes behind it.
inline bool scanNumberToken(const std::uint8_t* token, std::size_t length,
                            NumberToken& out) noexcept {
  if (length == 0 || length > kMaxNumberTokenLength) return false;
  std::uint8_t padded[kMaxNumberTokenLength + kNumberScanSlack];
  std::memcpy(padded, token, length);
  std::memset(padded + length, 0, kNumberScanSlack);
  if (!scanWholeToken(padded, length, out)) return false;
  out.mantissa = token + (out.mantissa - padded);
  return true;
}

// Converts the bytes of one number token (1 to 64 bytes) into an
// ExtendedReal, in conversion mode: the whole token must follow the grammar
// of scanNumber, and its value is numberValue's. Returns false, leaving
// value untouched, when the token breaks the grammar, its exponent lies
// outside -4998..4998, or the value overflows.
inline bool parseNumberToken(const std::uint8_t* token, std::size_t length,
                             ExtendedReal& value) noexcept {
  const ConversionFlagsScope flagsScope;
  NumberToken scanned{};
  return scanNumberToken(token, length, scanned) && numberValue(scanned, value);
}

}  // namespace numtext
