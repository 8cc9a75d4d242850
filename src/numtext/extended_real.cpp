#include "numtext/extended_real.h"

#include <bit>
#include <cstdint>

#include "numtext/uint128.h"
#include "precondition/precondition.h"

namespace numtext {

namespace {

constexpr int kMaxExponentField = ExtendedReal::kMaxExponentField;
constexpr int kBias = ExtendedReal::kExponentBias;
constexpr std::uint64_t kIntegerBit = ExtendedReal::kIntegerBit;
constexpr std::uint64_t kQuietBit = ExtendedReal::kQuietBit;
// In a 64-bit word of bits below the last kept bit: exactly one half unit.
constexpr std::uint64_t kHalfWord = 0x8000000000000000u;

// Double layout: 1 sign bit, 11 exponent bits biased by 1023, 52 fraction bits.
constexpr int kDoubleBias = 1023;
constexpr int kDoubleMaxExponentField = 0x7FF;
constexpr std::uint64_t kDoubleSignBit = 0x8000000000000000u;
constexpr std::uint64_t kDoubleFractionMask = 0x000FFFFFFFFFFFFFu;  // 2^52 - 1
constexpr std::uint64_t kDoubleQuietBit = 0x0008000000000000u;      // 2^51
// 64 - 53: the significand bits below a double's precision.
constexpr int kDoubleDroppedBits = 11;
// The smallest 64-bit significand that rounds to 2^64 at 53 bits: 2^64 - 2^10.
constexpr std::uint64_t kDoubleCarryThreshold = 0xFFFFFFFFFFFFFC00u;

inline void raise(std::uint8_t flags) noexcept {
  raiseArithmeticFlags(flags);
}

inline ExtendedReal pack(bool negative, int exponentField, std::uint64_t significand) noexcept {
  return ExtendedReal::fromBits(
      static_cast<std::uint16_t>((negative ? ExtendedReal::kSignMask : 0) | exponentField),
      significand);
}

inline ExtendedReal signedZero(bool negative) noexcept {
  return pack(negative, 0, 0);
}

inline std::uint16_t signWord(bool negative) noexcept {
  return negative ? ExtendedReal::kSignMask : 0;
}

// A finite non-zero value as significand * 2^(exponent - 16383 - 63) with bit
// 63 of the significand set; a subnormal gets an exponent of 0 or below.
struct Unpacked {
  int exponent;
  std::uint64_t significand;
};

inline Unpacked unpack(const ExtendedReal& x) noexcept {
  int exponent = x.exponentField();
  std::uint64_t significand = x.significand();
  if (exponent == 0) [[unlikely]] {
    const int shift = std::countl_zero(significand);
    significand <<= shift;
    exponent = 1 - shift;
  }
  return {exponent, significand};
}

// Rounds a result below the normal range into the subnormals (exponent field
// 0, or 1 when the rounding carries up to the smallest normal). Tininess is
// detected after rounding, as the x87 does: the result is tiny unless
// rounding to 64 bits with an unbounded exponent already reaches 2^-16382.
ExtendedReal roundSubnormal(std::uint16_t sign, const detail::UnroundedResult& r) noexcept {
  const int exponent = r.field;
  std::uint64_t high = r.high;
  const std::uint64_t low = r.low;
  const bool tiny = !(exponent == 0 && high == ~std::uint64_t{0} && low >= kHalfWord);
  const int shift = 1 - exponent;  // >= 1
  std::uint64_t roundWord;
  const std::uint64_t lowSticky = low != 0 ? 1 : 0;
  if (shift < 64) {
    roundWord = (high << (64 - shift)) | lowSticky;
    high >>= shift;
  } else if (shift == 64) {
    roundWord = high | lowSticky;
    high = 0;
  } else if (shift < 128) {
    roundWord = (high >> (shift - 64)) | (((high << (128 - shift)) | low) != 0 ? 1 : 0);
    high = 0;
  } else {
    roundWord = 1;  // high != 0: far below half a unit
    high = 0;
  }
  if (roundWord != 0) {
    raise(tiny ? ArithmeticFlags::kInexact | ArithmeticFlags::kUnderflow
               : ArithmeticFlags::kInexact);
    if (detail::roundsUp(high, roundWord)) ++high;
  }
  return ExtendedReal::fromBits(
      static_cast<std::uint16_t>(sign | ((high & kIntegerBit) != 0 ? 1 : 0)), high);
}

inline bool isSignalingNaN(const ExtendedReal& x) noexcept {
  return x.isNaN() && (x.significand() & kQuietBit) == 0;
}

// The NaN result of an operation with at least one NaN operand: a signaling
// NaN raises kInvalid; of two NaNs the one with the larger significand wins,
// and of two with equal significands the positive one; the result is quiet.
ExtendedReal propagateNaN(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  if (isSignalingNaN(a) || isSignalingNaN(b)) raise(ArithmeticFlags::kInvalid);
  ExtendedReal chosen = a.isNaN() ? a : b;
  if (a.isNaN() && b.isNaN()) {
    if (b.significand() > a.significand() ||
        (b.significand() == a.significand() && a.isNegative())) {
      chosen = b;
    }
  }
  return ExtendedReal::fromBits(chosen.signExponent(), chosen.significand() | kQuietBit);
}

inline ExtendedReal invalidOperation() noexcept {
  raise(ArithmeticFlags::kInvalid);
  return ExtendedReal::defaultNaN();
}

ExtendedReal multiplySpecial(const ExtendedReal& a, const ExtendedReal& b, bool negative) noexcept {
  if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
  if (a.isInfinite() || b.isInfinite()) {
    if (a.isZero() || b.isZero()) return invalidOperation();
    return ExtendedReal::infinity(negative);
  }
  return signedZero(negative);
}

ExtendedReal divideSpecial(const ExtendedReal& a, const ExtendedReal& b, bool negative) noexcept {
  if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
  if (a.isInfinite()) {
    if (b.isInfinite()) return invalidOperation();
    return ExtendedReal::infinity(negative);
  }
  if (b.isInfinite()) return signedZero(negative);
  if (b.isZero()) {
    if (a.isZero()) return invalidOperation();
    raise(ArithmeticFlags::kDivideByZero);
    return ExtendedReal::infinity(negative);
  }
  return signedZero(negative);  // a is zero
}

// a + b with b's sign replaced by bNegative.
ExtendedReal addSigned(const ExtendedReal& a, const ExtendedReal& b, bool bNegative) noexcept {
  bool aNegative = a.isNegative();
  if (a.exponentField() == kMaxExponentField || b.exponentField() == kMaxExponentField)
      [[unlikely]] {
    if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
    if (a.isInfinite()) {
      if (b.isInfinite() && aNegative != bNegative) return invalidOperation();
      return a;
    }
    return ExtendedReal::infinity(bNegative);
  }
  if (b.isZero()) {
    // An exact zero sum is +0 under round to nearest, unless both are -0.
    if (a.isZero()) return signedZero(aNegative && bNegative);
    return a;
  }
  if (a.isZero()) return pack(bNegative, b.exponentField(), b.significand());

  Unpacked larger = unpack(a);
  Unpacked smaller = unpack(b);
  if (larger.exponent < smaller.exponent ||
      (larger.exponent == smaller.exponent && larger.significand < smaller.significand)) {
    const Unpacked t = larger;
    larger = smaller;
    smaller = t;
    const bool s = aNegative;
    aNegative = bNegative;
    bNegative = s;
  }
  // Align the smaller operand to the larger one's exponent in 128 bits; bits
  // shifted out beyond them are kept as a sticky bit in bit 0.
  const int distance = larger.exponent - smaller.exponent;
  std::uint64_t smallHigh;
  std::uint64_t smallLow;
  if (distance == 0) {
    smallHigh = smaller.significand;
    smallLow = 0;
  } else if (distance < 64) {
    smallHigh = smaller.significand >> distance;
    smallLow = smaller.significand << (64 - distance);
  } else if (distance == 64) {
    smallHigh = 0;
    smallLow = smaller.significand;
  } else if (distance < 128) {
    smallHigh = 0;
    smallLow = (smaller.significand >> (distance - 64)) |
               ((smaller.significand << (128 - distance)) != 0 ? 1 : 0);
  } else {
    smallHigh = 0;
    smallLow = 1;
  }
  int exponent = larger.exponent;
  std::uint64_t high;
  std::uint64_t low;
  if (aNegative == bNegative) {
    high = larger.significand + smallHigh;
    low = smallLow;
    if (high < smallHigh) {  // carry out of bit 63
      low = (low >> 1) | (high << 63) | (low & 1);
      high = (high >> 1) | kIntegerBit;
      ++exponent;
    }
  } else {
    // |larger| >= |smaller|, so the difference is non-negative.
    low = 0 - smallLow;
    high = larger.significand - smallHigh - (smallLow != 0 ? 1 : 0);
    if (high == 0) {
      if (low == 0) return ExtendedReal();  // exact cancellation: +0
      // Only a distance of 0 or 1 cancels this far; the bits are exact.
      high = low;
      low = 0;
      exponent -= 64;
    }
    const int shift = std::countl_zero(high);
    if (shift != 0) {
      // A distance of 2 or more needs at most one place, so the sticky bit
      // stays below the half.
      high = (high << shift) | (low >> (64 - shift));
      low <<= shift;
      exponent -= shift;
    }
  }
  return detail::roundResult(signWord(aNegative), {exponent, high, low});
}

inline std::uint64_t doubleBits(double value) noexcept {
  return std::bit_cast<std::uint64_t>(value);
}
inline double doubleFromBits(std::uint64_t bits) noexcept {
  return std::bit_cast<double>(bits);
}

}  // namespace

ExtendedReal ExtendedReal::fromInteger(std::int64_t value) noexcept {
  // The magnitude in unsigned arithmetic, so that -2^63 is exact.
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const ExtendedReal result = fromUnsigned(magnitude);
  return value < 0 ? result.negated() : result;
}

ExtendedReal detail::fromDoubleGeneral(double value) noexcept {
  const std::uint64_t bits = doubleBits(value);
  const bool negative = (bits & kDoubleSignBit) != 0;
  const int exponent = static_cast<int>((bits >> 52) & kDoubleMaxExponentField);
  const std::uint64_t fraction = bits & kDoubleFractionMask;
  if (exponent == kDoubleMaxExponentField) [[unlikely]] {
    if (fraction == 0) return ExtendedReal::infinity(negative);
    if ((fraction & kDoubleQuietBit) == 0) raise(ArithmeticFlags::kInvalid);
    return pack(negative, kMaxExponentField,
                kIntegerBit | kQuietBit | (fraction << kDoubleDroppedBits));
  }
  if (exponent == 0) {
    if (fraction == 0) return signedZero(negative);
    // fraction * 2^-1074, normalised: 2^-1074 = 2^(16383 + 63 - 1074 - 16383 - 63).
    const int shift = std::countl_zero(fraction);
    return pack(negative, kBias + 63 - 1074 - shift, fraction << shift);
  }
  return fromNormalDouble(bits);
}

double detail::toDoubleGeneral(const ExtendedReal& x) noexcept {
  const std::uint64_t significand = x.significand();
  const std::uint64_t sign = x.isNegative() ? kDoubleSignBit : 0;
  const std::uint64_t infinityBits =
      sign | (static_cast<std::uint64_t>(kDoubleMaxExponentField) << 52);
  if (x.exponentField() == kMaxExponentField) [[unlikely]] {
    if (significand == kIntegerBit) return doubleFromBits(infinityBits);
    if ((significand & kQuietBit) == 0) raise(ArithmeticFlags::kInvalid);
    return doubleFromBits(infinityBits | kDoubleQuietBit |
                          ((significand >> kDoubleDroppedBits) & kDoubleFractionMask));
  }
  if (x.isZero()) return doubleFromBits(sign);
  const Unpacked u = unpack(x);
  const int exponent = u.exponent - kBias + kDoubleBias;
  if (exponent >= 1) [[likely]] {
    if (exponent < kDoubleMaxExponentField) {
      const double rounded = roundToNormalDouble(sign, exponent, u.significand);
      if (doubleBits(rounded) != infinityBits) return rounded;
    }
    // Beyond the largest finite double, before or after the rounding.
    raise(ArithmeticFlags::kOverflow | ArithmeticFlags::kInexact);
    return doubleFromBits(infinityBits);
  }
  // Below the double's normal range: units of 2^-1074. Tininess after
  // rounding, as for the arithmetic.
  const bool tiny = !(exponent == 0 && u.significand >= kDoubleCarryThreshold);
  const int shift = kDoubleDroppedBits + 1 - exponent;  // >= 12
  std::uint64_t kept;
  std::uint64_t roundWord;
  if (shift < 64) {
    kept = u.significand >> shift;
    roundWord = u.significand << (64 - shift);
  } else if (shift == 64) {
    kept = 0;
    roundWord = u.significand;
  } else {
    kept = 0;
    roundWord = 1;  // below half the smallest subnormal
  }
  if (roundWord != 0) {
    raise(tiny ? ArithmeticFlags::kInexact | ArithmeticFlags::kUnderflow
               : ArithmeticFlags::kInexact);
    if (detail::roundsUp(kept, roundWord)) ++kept;  // 2^52 is the smallest normal
  }
  return doubleFromBits(sign | kept);
}

ExtendedReal detail::roundBeyondNormal(std::uint16_t sign, int field, std::uint64_t high,
                                       std::uint64_t low) noexcept {
  const UnroundedResult r = {field, high, low};
  if (field < 1) return roundSubnormal(sign, r);
  if (field == kMaxExponentField - 1) {
    const ExtendedReal rounded = roundNormal(sign, r);
    if (!rounded.isInfinite()) return rounded;
  }
  // Beyond the largest finite value, before or after the rounding.
  raise(ArithmeticFlags::kOverflow | ArithmeticFlags::kInexact);
  return ExtendedReal::infinity(sign != 0);
}

ExtendedReal detail::multiplyGeneral(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  const bool negative = a.isNegative() != b.isNegative();
  if (a.exponentField() == kMaxExponentField || b.exponentField() == kMaxExponentField ||
      a.isZero() || b.isZero()) [[unlikely]] {
    return multiplySpecial(a, b, negative);
  }
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  return roundResult(signWord(negative),
                     multiplySignificands(x.exponent, x.significand, y.exponent, y.significand));
}

ExtendedReal detail::divideGeneral(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  const bool negative = a.isNegative() != b.isNegative();
  if (a.exponentField() == kMaxExponentField || b.exponentField() == kMaxExponentField ||
      a.isZero() || b.isZero()) [[unlikely]] {
    return divideSpecial(a, b, negative);
  }
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  return roundResult(
      signWord(negative),
      divideAligned(alignDividend(x.exponent, x.significand, y.exponent, y.significand),
                    y.significand, DivideByLongDivision{y.significand}));
}

ExtendedReal operator+(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  CONVERTER_PRECONDITION(detail::isEncoding(a) && detail::isEncoding(b));
  return addSigned(a, b, b.isNegative());
}

}  // namespace numtext
