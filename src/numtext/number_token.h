#pragma once

// The two stages of parseNumberToken, exposed so that each can be tested on
// its own: scanNumberToken checks the grammar of the token bytes and splits
// them into sign, digits, fraction-digit count and written exponent with
// integer operations only; numberTokenValue turns that split form into an
// ExtendedReal.

#include <cstddef>
#include <cstdint>

#include "numtext/extended_real.h"
#include "numtext/parse_number_token.h"

namespace numtext {

// A token that follows the number grammar, taken apart.
//
// Invariants (as scanNumberToken leaves it): digitCount <= 64 and every
// digits[i] with i < digitCount is 0..9, the bytes beyond holding any value
// (but initialized: the value stage loads them in words and ignores them);
// 0 <= fractionDigits <= 63 and fractionDigits <= digitCount;
// -4998 <= writtenExponent <= 4998.
struct NumberToken {
  bool negative = false;             // the token starts with "-"
  std::uint8_t digitCount = 0;       // digits before and after the point, in order
  std::int16_t fractionDigits = 0;   // how many of them follow the point
  std::int32_t writtenExponent = 0;  // the value after "E"/"e"; 0 without an exponent
  std::uint8_t digits[kMaxNumberTokenLength] = {};  // digit values 0..9, not characters
};

// Checks token[0 .. length-1] (length 1 to 64) against the number grammar:
//   [+|-] digits [. digits] [(E|e) [+|-] (digits | $ hexdigits)]
// with at least one byte among the integer digits, the point and the
// fraction digits, and nothing after the last piece. A decimal exponent
// fails once its value reaches 2^31; a "$" exponent is a 32-bit
// two's-complement pattern and fails when a set bit would be shifted out of
// the 32 bits. After the optional negation (modulo 2^32) the exponent must
// lie in -4998..4998. On success fills out and returns true; on failure
// returns false and out is unspecified. Pure integer work: touches neither
// the arithmetic flags nor any other state.
bool scanNumberToken(const std::uint8_t* token, std::size_t length, NumberToken& out) noexcept;

// The value of a scanned token: the digits accumulated as
// accumulator * 10 (rounded) + digit (rounded), starting from +0, then
// scaleByPowerOfTen by writtenExponent - fractionDigits, then negated if
// negative (exactly; a zero becomes -0). While the digits so far form an
// integer below 2^64 the accumulation runs exactly in 64-bit integers, which
// gives the same value as the rounded steps. Runs in the caller's arithmetic
// mode and raises its flags: overflow leaves an infinity and kOverflow, which
// the caller must test. token must satisfy the NumberToken invariants.
ExtendedReal numberTokenValue(const NumberToken& token) noexcept;

}  // namespace numtext
