#pragma once

#include <cstdint>

namespace numtext {

// Sticky exception flags of ExtendedReal arithmetic. Every operation ORs in
// the flags it raises; nothing clears them but clearArithmeticFlags() and the
// ConversionMode guard. All exceptions are masked: an operation always
// delivers its default result (infinity, a subnormal or zero, a NaN).
struct ArithmeticFlags {
  static constexpr std::uint8_t kInvalid = 0x01;       // 0*inf, inf-inf, 0/0, inf/inf, NaN compare
  static constexpr std::uint8_t kDivideByZero = 0x04;  // finite non-zero / 0
  static constexpr std::uint8_t kOverflow = 0x08;  // rounded result beyond the largest finite value
  static constexpr std::uint8_t kUnderflow = 0x10;  // tiny and inexact result
  static constexpr std::uint8_t kInexact = 0x20;    // the rounded result differs from the exact one
};

// The calling thread's sticky flags (a combination of ArithmeticFlags).
std::uint8_t arithmeticFlags() noexcept;
void raiseArithmeticFlags(std::uint8_t flags) noexcept;
void clearArithmeticFlags() noexcept;
// Replaces the sticky flags (used to restore a saved state).
void setArithmeticFlags(std::uint8_t flags) noexcept;

// A binary floating-point value in the IEEE 754 double-extended format:
// sign bit, 15-bit exponent field biased by 16383, and a 64-bit significand
// whose bit 63 is the explicit integer bit.
//
// Encodings (E = exponent field, M = significand):
//   E = 0,      M = 0          zero of either sign
//   E = 0,      M != 0         subnormal: M * 2^(1 - 16383 - 63); bit 63 clear
//   0 < E < 7FFFh, bit 63 set  normal: M * 2^(E - 16383 - 63)
//   E = 7FFFh,  M = 2^63       infinity of either sign
//   E = 7FFFh,  other M        NaN
// The arithmetic below produces only these encodings. Other bit patterns
// (an exponent field between 1 and 7FFEh with bit 63 clear, or E = 0 with bit
// 63 set) are outside the domain of every operation.
//
// Every arithmetic operation rounds its exact result once to a 64-bit
// significand, to nearest with ties to even, with gradual underflow into the
// subnormal range and overflow to infinity, and raises the sticky flags as
// the x87 unit does with all exceptions masked (underflow: tiny after
// rounding and inexact). It is plain portable C++: the
// results are the same on every platform and compiler.
class ExtendedReal {
 public:
  static constexpr std::uint16_t kSignMask = 0x8000;
  static constexpr std::uint16_t kExponentMask = 0x7FFF;
  static constexpr std::uint16_t kMaxExponentField = 0x7FFF;  // infinities and NaNs
  static constexpr int kExponentBias = 16383;
  static constexpr std::uint64_t kIntegerBit = 0x8000000000000000u;
  static constexpr std::uint64_t kQuietBit = 0x4000000000000000u;

  // +0.
  constexpr ExtendedReal() noexcept = default;

  // The value with the given sign-and-exponent word and significand, taken as
  // they are.
  static constexpr ExtendedReal fromBits(std::uint16_t signExponent,
                                         std::uint64_t significand) noexcept {
    ExtendedReal x;
    x.signExponent_ = signExponent;
    x.significand_ = significand;
    return x;
  }
  static constexpr ExtendedReal infinity(bool negative = false) noexcept {
    return fromBits(static_cast<std::uint16_t>((negative ? kSignMask : 0) | kMaxExponentField),
                    kIntegerBit);
  }
  // The x87 default NaN ("indefinite"), the result of an invalid operation.
  static constexpr ExtendedReal defaultNaN() noexcept {
    return fromBits(kSignMask | kMaxExponentField, kIntegerBit | kQuietBit);
  }

  // Exact: every 64-bit integer fits the 64-bit significand.
  static ExtendedReal fromUnsigned(std::uint64_t value) noexcept;
  static ExtendedReal fromInteger(std::int64_t value) noexcept;
  // Exact: a double's subnormals become normal values; a NaN stays a NaN
  // with its payload, quietened.
  static ExtendedReal fromDouble(double value) noexcept;

  constexpr std::uint16_t signExponent() const noexcept { return signExponent_; }
  constexpr std::uint64_t significand() const noexcept { return significand_; }
  constexpr std::uint16_t exponentField() const noexcept {
    return static_cast<std::uint16_t>(signExponent_ & kExponentMask);
  }
  constexpr bool isNegative() const noexcept { return (signExponent_ & kSignMask) != 0; }
  constexpr bool isZero() const noexcept { return exponentField() == 0 && significand_ == 0; }
  constexpr bool isInfinite() const noexcept {
    return exponentField() == kMaxExponentField && significand_ == kIntegerBit;
  }
  constexpr bool isNaN() const noexcept {
    return exponentField() == kMaxExponentField && significand_ != kIntegerBit;
  }
  constexpr bool isFinite() const noexcept { return exponentField() != kMaxExponentField; }
  constexpr bool isSubnormal() const noexcept { return exponentField() == 0 && significand_ != 0; }

  // Same sign-and-exponent word and significand.
  constexpr bool sameBits(const ExtendedReal& other) const noexcept {
    return signExponent_ == other.signExponent_ && significand_ == other.significand_;
  }

  // Exact sign changes (zeros and NaNs included); raise no flag.
  constexpr ExtendedReal negated() const noexcept {
    return fromBits(static_cast<std::uint16_t>(signExponent_ ^ kSignMask), significand_);
  }
  constexpr ExtendedReal absolute() const noexcept {
    return fromBits(static_cast<std::uint16_t>(signExponent_ & kExponentMask), significand_);
  }

  // Rounded once to the nearest double, ties to even: into the double's
  // subnormals and zero below its normal range (underflow when tiny and
  // inexact), infinity beyond its range (overflow). A NaN stays a NaN.
  double toDouble() const noexcept;

  // The nearest integer, ties to even, as an ExtendedReal; inexact when it
  // changes the value. Zeros, infinities and quiet NaNs are returned as they
  // are (a signaling NaN is quietened and raises kInvalid); the sign is kept
  // (-0.3 gives -0).
  ExtendedReal roundedToInteger() const noexcept;

  // The value of an integral x with 0 <= x < 2^64, exactly. Outside that
  // domain the result is unspecified (but defined behaviour).
  std::uint64_t toUnsigned() const noexcept;

  // Correctly rounded arithmetic (see the class comment).
  friend ExtendedReal operator*(const ExtendedReal& a, const ExtendedReal& b) noexcept;
  friend ExtendedReal operator/(const ExtendedReal& a, const ExtendedReal& b) noexcept;
  friend ExtendedReal operator+(const ExtendedReal& a, const ExtendedReal& b) noexcept;
  friend ExtendedReal operator-(const ExtendedReal& a, const ExtendedReal& b) noexcept;

  // IEEE comparisons: -0 equals +0; any comparison with a NaN is false
  // (!= is true) and raises kInvalid.
  friend bool operator==(const ExtendedReal& a, const ExtendedReal& b) noexcept;
  friend bool operator<(const ExtendedReal& a, const ExtendedReal& b) noexcept;
  friend bool operator<=(const ExtendedReal& a, const ExtendedReal& b) noexcept;
  friend bool operator>(const ExtendedReal& a, const ExtendedReal& b) noexcept { return b < a; }
  friend bool operator>=(const ExtendedReal& a, const ExtendedReal& b) noexcept { return b <= a; }

 private:
  std::uint16_t signExponent_ = 0;
  std::uint64_t significand_ = 0;
};

}  // namespace numtext
