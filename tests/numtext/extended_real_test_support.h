#pragma once

// Where the compiler's long double is the x87 80-bit format, tests compare
// ExtendedReal with it bit for bit. These move values between the two.

#include <cstdint>
#include <cstring>
#include <limits>

#include "numtext/extended_real.h"

namespace numtext {

// Whether long double is the double-extended format (64-bit significand and
// the 15-bit exponent), so that the comparisons apply.
inline constexpr bool kLongDoubleIsExtended =
    std::numeric_limits<long double>::digits == 64 &&
    std::numeric_limits<long double>::max_exponent == 16384 && sizeof(long double) >= 10;

// The same bits as a long double: significand in bytes 0-7, sign and exponent
// in bytes 8-9 (little-endian, as the x87 stores them).
inline long double toLongDouble(ExtendedReal x) {
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t significand = x.significand();
  const std::uint16_t signExponent = x.signExponent();
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

inline ExtendedReal fromLongDouble(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&signExponent, bytes + 8, 2);
  return ExtendedReal::fromBits(signExponent, significand);
}

}  // namespace numtext
