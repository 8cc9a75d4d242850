#pragma once

// What the numtext tests need of ExtendedReal beyond what the tool runs:
// the value's bits as text, the operations that serve as references in
// tests (subtraction, comparisons, rounding to an integer), and, where the
// compiler's long double is the x87 80-bit format, the moves between the
// two for comparing with the hardware bit for bit.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "numtext/extended_real.h"

namespace numtext {

// "SSEE:MMMMMMMMMMMMMMMM": the sign-and-exponent word and the significand in hex.
inline std::string hex(ExtendedReal v) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", v.signExponent(),
                static_cast<unsigned long long>(v.significand()));
  return text;
}

// "0x" and the 16 hex digits of bits, for failure messages.
inline std::string hexText(std::uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(bits));
  return text;
}

// a - b, rounded once as a + b is. A NaN b keeps its sign, as the hardware
// keeps it.
inline ExtendedReal operator-(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  return a + (b.isNaN() ? b : b.negated());
}

namespace test_support {
inline bool unordered(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  if (a.isNaN() || b.isNaN()) {
    raiseArithmeticFlags(ArithmeticFlags::kInvalid);
    return true;
  }
  return false;
}
// Magnitude order of two non-NaN values: the encoding is monotonic in
// (exponent field, significand).
inline bool magnitudeLess(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  return a.exponentField() < b.exponentField() ||
         (a.exponentField() == b.exponentField() && a.significand() < b.significand());
}
}  // namespace test_support

// IEEE comparisons: -0 equals +0; any comparison with a NaN is false
// (!= is true) and raises kInvalid.
inline bool operator==(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  if (test_support::unordered(a, b)) return false;
  return (a.isZero() && b.isZero()) || a.sameBits(b);
}
inline bool operator<(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  if (test_support::unordered(a, b)) return false;
  if (a.isZero() && b.isZero()) return false;
  if (a.isNegative() != b.isNegative()) return a.isNegative();
  return a.isNegative() ? test_support::magnitudeLess(b, a) : test_support::magnitudeLess(a, b);
}
inline bool operator<=(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  if (test_support::unordered(a, b)) return false;
  if (a.isZero() && b.isZero()) return true;
  if (a.isNegative() != b.isNegative()) return a.isNegative();
  return a.isNegative() ? !test_support::magnitudeLess(a, b) : !test_support::magnitudeLess(b, a);
}
inline bool operator>(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  return b < a;
}
inline bool operator>=(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  return b <= a;
}

// The nearest integer, ties to even, as an ExtendedReal; inexact when it
// changes the value. Zeros, infinities and quiet NaNs are returned as they
// are (a signaling NaN is quietened and raises kInvalid); the sign is kept
// (-0.3 gives -0).
inline ExtendedReal roundedToInteger(const ExtendedReal& x) noexcept {
  if (x.exponentField() == ExtendedReal::kMaxExponentField) {
    if (!x.isNaN()) return x;
    if ((x.significand() & ExtendedReal::kQuietBit) == 0) {
      raiseArithmeticFlags(ArithmeticFlags::kInvalid);
    }
    return ExtendedReal::fromBits(x.signExponent(), x.significand() | ExtendedReal::kQuietBit);
  }
  if (x.isZero()) return x;
  const int exponent = x.exponentField() - ExtendedReal::kExponentBias;  // subnormals: far below -1
  if (exponent >= 63) return x;                                          // already integral
  std::uint64_t kept = 0;
  std::uint64_t roundWord = 1;  // below one half
  if (exponent >= 0) {
    const int shift = 63 - exponent;  // 1..63
    kept = x.significand() >> shift;
    roundWord = x.significand() << (64 - shift);
  } else if (exponent == -1) {
    roundWord = x.significand();
  }
  if (roundWord == 0) return x;
  raiseArithmeticFlags(ArithmeticFlags::kInexact);
  if (detail::roundsUp(kept, roundWord)) ++kept;
  const ExtendedReal magnitude = kept == 0 ? ExtendedReal() : ExtendedReal::fromUnsigned(kept);
  return x.isNegative() ? magnitude.negated() : magnitude;
}

// The value of an integral x with 0 <= x < 2^64, exactly; 0 outside that
// domain.
inline std::uint64_t toUnsigned(const ExtendedReal& x) noexcept {
  const int exponent = x.exponentField() - ExtendedReal::kExponentBias;
  if (x.exponentField() == 0 || exponent < 0 || exponent > 63) return 0;
  return x.significand() >> (63 - exponent);
}

// Whether long double is the double-extended format (64-bit significand and
// the 15-bit exponent), so that the comparisons with the hardware apply.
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
