#pragma once

// A number token taken apart by one scan of its bytes, and the value that
// the arithmetic gives for it. parseNumberToken runs the two in turn; they
// are separate so that each can be tested on its own.

#include <cstddef>
#include <cstdint>

#include "numtext/extended_real.h"

namespace numtext {

inline constexpr std::size_t kMaxNumberTokenLength = 64;  // token bytes kept by readNumber
inline constexpr std::int32_t kExponentLimit = 4999;      // |written exponent| < 4999

// Every integer of up to 19 decimal digits is below 10^19 < 2^64, so the
// digits of a mantissa of at most 19 digits form an exact 64-bit integer.
inline constexpr std::size_t kExactDigitCount = 19;

// A token that follows the number grammar, taken apart.
//
// Invariants (as scanNumberToken leaves it): digitCount <= 64;
// 0 <= fractionDigits <= 63 and fractionDigits <= digitCount;
// -4998 <= writtenExponent <= 4998. With digitCount <= kExactDigitCount,
// exactDigits is the integer that the digits form, read without the point;
// with more digits (manyDigits), exactDigits is unspecified and the digits
// are read again from mantissa[0 .. mantissaLength - 1], the digits and the
// point as they stand in the token (the token must outlive the
// description).
struct NumberToken {
  bool negative = false;                   // the token starts with "-"
  bool manyDigits = false;                 // digitCount > kExactDigitCount
  std::uint8_t digitCount = 0;             // digits before and after the point, in order
  std::uint8_t mantissaLength = 0;         // digitCount, plus 1 with a point
  std::int16_t fractionDigits = 0;         // how many of the digits follow the point
  std::int32_t writtenExponent = 0;        // the value after "E"/"e"; 0 without an exponent
  std::uint64_t exactDigits = 0;           // the digits as an integer, without manyDigits
  const std::uint8_t* mantissa = nullptr;  // the first digit or point of the token
};

// Checks token[0 .. length-1] (length 1 to 64) against the number grammar:
//   [+|-] digits [. digits] [(E|e) [+|-] (digits | $ hexdigits)]
// with at least one byte among the integer digits, the point and the
// fraction digits, and nothing after the last piece. A decimal exponent
// fails once its value reaches 2^31; a "$" exponent is a 32-bit
// two's-complement pattern and fails when a set bit would be shifted out of
// the 32 bits. After the optional negation (modulo 2^32) the exponent must
// lie in -4998..4998. On success fills out and returns true; on failure
// returns false and out is unspecified. One pass over the bytes, in integer
// operations only: touches neither the arithmetic flags nor any other state.
bool scanNumberToken(const std::uint8_t* token, std::size_t length, NumberToken& out) noexcept;

// The value of a scanned token: the digits accumulated as
// accumulator * 10 (rounded) + digit (rounded), starting from +0, then
// scaleByPowerOfTen by writtenExponent - fractionDigits, then negated if
// negative (exactly; a zero becomes -0). While the digits so far form an
// integer below 2^64 the accumulation is exact, so it runs in 64-bit
// integers, which gives the same value as the rounded steps. Runs in the
// caller's arithmetic mode and raises its flags: overflow leaves an infinity
// and kOverflow, which the caller must test. token must satisfy the
// NumberToken invariants.
ExtendedReal numberTokenValue(const NumberToken& token) noexcept;

}  // namespace numtext
