#pragma once

#include <bit>
#include <cstdint>

#include "numtext/uint128.h"
#include "precondition/precondition.h"

namespace numtext {

// Sticky exception flags of ExtendedReal arithmetic. Every operation ORs in
// the flags it raises; nothing clears them but clearArithmeticFlags() and the
// ConversionFlagsScope guard. All exceptions are masked: an operation always
// delivers its default result (infinity, a subnormal or zero, a NaN).
struct ArithmeticFlags {
  static constexpr std::uint8_t kInvalid = 0x01;       // 0*inf, inf-inf, 0/0, inf/inf, NaN compare
  static constexpr std::uint8_t kDivideByZero = 0x04;  // finite non-zero / 0
  static constexpr std::uint8_t kOverflow = 0x08;  // rounded result beyond the largest finite value
  static constexpr std::uint8_t kUnderflow = 0x10;  // tiny and inexact result
  static constexpr std::uint8_t kInexact = 0x20;    // the rounded result differs from the exact one
};

namespace detail {
// The calling thread's sticky flags. Defined here, constant-initialised, so
// that every access is a plain thread-local load or store.
inline thread_local std::uint8_t arithmeticFlagState = 0;
}  // namespace detail

// The calling thread's sticky flags (a combination of ArithmeticFlags).
inline std::uint8_t arithmeticFlags() noexcept {
  return detail::arithmeticFlagState;
}
inline void raiseArithmeticFlags(std::uint8_t flags) noexcept {
  detail::arithmeticFlagState |= flags;
}
inline void clearArithmeticFlags() noexcept {
  detail::arithmeticFlagState = 0;
}

// Whether the common path of a rounding raises its flags. kRaise is the
// arithmetic of the type; kSkip serves conversion stages that look only at
// the value they round to: the value is the same bit for bit, and the
// flags left behind are unspecified (the other paths still raise theirs).
// The tool never reads the flags of the tabulated scalings and of the
// rounding into a double, so it skips them.
enum class FlagRaising { kRaise, kSkip };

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
  static ExtendedReal fromUnsigned(std::uint64_t value) noexcept {
    if (value == 0) return ExtendedReal();
    const int shift = std::countl_zero(value);
    return fromBits(static_cast<std::uint16_t>(kExponentBias + 63 - shift), value << shift);
  }
  static ExtendedReal fromInteger(std::int64_t value) noexcept;
  // Exact: a double's subnormals become normal values; a NaN stays a NaN
  // with its payload, quietened.
  static inline ExtendedReal fromDouble(double value) noexcept;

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
  // FlagRaising::kSkip: the same value, the flags unspecified.
  template <FlagRaising kFlags = FlagRaising::kRaise>
  inline double toDouble() const noexcept;

  // Correctly rounded addition (see the class comment). Multiplication and
  // division are defined below the class.
  friend ExtendedReal operator+(const ExtendedReal& a, const ExtendedReal& b) noexcept;

 private:
  std::uint16_t signExponent_ = 0;
  std::uint64_t significand_ = 0;
};

// The operations below take their common case inline: normal operands and a
// normal result. Everything else (zeros, subnormals, infinities, NaNs,
// results that overflow or fall below the normal range) goes to the general
// routines in extended_real.cpp, out of line. Both build the exact result
// with the same code and round it with the same code (roundNormal, which
// roundResult calls for every result in the normal range), so the two
// cannot round differently.
namespace detail {

// The complete operations, correct for every operand: a * b, a / b,
// x.toDouble() and ExtendedReal::fromDouble(value).
ExtendedReal multiplyGeneral(const ExtendedReal& a, const ExtendedReal& b) noexcept;
ExtendedReal divideGeneral(const ExtendedReal& a, const ExtendedReal& b) noexcept;
double toDoubleGeneral(const ExtendedReal& x) noexcept;
ExtendedReal fromDoubleGeneral(double value) noexcept;

// One of the encodings the class comment lists: every operation requires
// its operands to be one.
constexpr bool isEncoding(const ExtendedReal& x) noexcept {
  const int field = x.exponentField();
  return field == ExtendedReal::kMaxExponentField ||
         (field != 0) == ((x.significand() & ExtendedReal::kIntegerBit) != 0);
}
// Exponent fields 1 to 7FFEh: normal values.
constexpr bool isNormalField(int field) noexcept {
  return static_cast<unsigned>(field - 1) < 0x7FFEu;
}
// An exponent field of an unrounded result, 1 to 7FFDh: a carry of the
// rounding (one more) still leaves a normal value.
constexpr bool leavesRoomForCarry(int field) noexcept {
  return static_cast<unsigned>(field - 1) < 0x7FFDu;
}
// Round to nearest, ties to even, of kept with the dropped bits in
// roundWord (bit 63 the half, the rest sticky): above the half, or at the
// half with kept odd, which is roundWord > kHalf - (kept & 1). One compare
// and no branch: whether a rounding goes up is random in the data.
constexpr bool roundsUp(std::uint64_t kept, std::uint64_t roundWord) noexcept {
  constexpr std::uint64_t kHalf = 0x8000000000000000u;
  return roundWord > kHalf - (kept & 1);
}
// Round to nearest, ties to even, of value >> droppedBits (0 to 63):
// whether it goes up. value << (63 - droppedBits) holds the last kept bit
// at bit 63 and the dropped bits below it; rotated by one, the dropped bits
// stand on top (the half at bit 63), the last kept bit at bit 0 and zeros
// between. So it exceeds 2^63 exactly when the dropped bits lie above the
// half, or at it with the kept bits odd: one compare, without a mask, a
// half or a parity-dependent bound to build, and without a branch.
constexpr bool roundsUpDropping(std::uint64_t value, int droppedBits) noexcept {
  return std::rotl(value << (63 - droppedBits), 1) > ExtendedReal::kIntegerBit;
}
// kInexact when dropped bits are lost, else 0, without a branch: the top bit
// of dropped | -dropped is set exactly when dropped != 0, and it is moved to
// the flag's place. (A product with the comparison tends to be compiled into
// a branch around the flag update, and whether bits are lost is random in
// the data.)
constexpr std::uint8_t inexactWhen(std::uint64_t dropped) noexcept {
  constexpr int kInexactBit = std::countr_zero(static_cast<unsigned>(ArithmeticFlags::kInexact));
  return static_cast<std::uint8_t>(((dropped | (0 - dropped)) >> 63) << kInexactBit);
}

// The exact result of an operation before its one rounding:
// (high + low / 2^64) * 2^(field - 16383 - 63) with bit 63 of high set.
// field is unbounded (0 or below for a result under the normal range, 7FFFh
// or more for one beyond it). Of low only the top bit (the half) and
// whether the rest is non-zero matter.
struct UnroundedResult {
  int field;
  std::uint64_t high;
  std::uint64_t low;
};

// A result rounded once to a 64-bit significand, to nearest with ties to
// even, unpacked: value = significand * 2^(field - 16383 - 63).
struct RoundedSignificand {
  int field;
  std::uint64_t significand;
};

// The 64 bits of high rounded to nearest, ties to even, by the dropped bits
// in low: high + 1 when it rounds up, which wraps to 0 when high is all ones
// (the carry out of the 64 bits, which roundSignificand moves into the
// field).
constexpr std::uint64_t roundedHigh(const UnroundedResult& r) noexcept {
  return r.high + (roundsUp(r.high, r.low) ? 1u : 0u);
}

// The rounding of roundNormal without the sign, the flag and the packing:
// to nearest, ties to even, at bit 0 of high; a carry out of the 64 bits
// moves into the field. Domain: isNormalField(r.field).
inline RoundedSignificand roundSignificand(const UnroundedResult& r) noexcept {
  CONVERTER_PRECONDITION(isNormalField(r.field) && (r.high & ExtendedReal::kIntegerBit) != 0);
  std::uint64_t high = roundedHigh(r);
  int field = r.field;
  if (high == 0) [[unlikely]] {  // the carry ran out of the 64 bits
    high = ExtendedReal::kIntegerBit;
    ++field;
  }
  return {field, high};
}

// The rounding of a result in the normal range, with the sign kSignMask or
// 0: to nearest, ties to even, at bit 0 of high, raising kInexact when
// low != 0. Domain: isNormalField(r.field). A carry out of field 7FFEh
// gives the bits of infinity without kOverflow; roundResult sees to that
// case.
template <FlagRaising kFlags = FlagRaising::kRaise>
inline ExtendedReal roundNormal(std::uint16_t sign, const UnroundedResult& r) noexcept {
  // low == 0 neither rounds up nor raises a flag.
  if constexpr (kFlags == FlagRaising::kRaise) raiseArithmeticFlags(inexactWhen(r.low));
  const RoundedSignificand rounded = roundSignificand(r);
  return ExtendedReal::fromBits(static_cast<std::uint16_t>(sign | rounded.field),
                                rounded.significand);
}

// roundResult for a field without room for the carry: gradual underflow
// into the subnormals, or overflow to infinity. The parts come one by one,
// in registers: a structure would have to be stored for the call.
ExtendedReal roundBeyondNormal(std::uint16_t sign, int field, std::uint64_t high,
                               std::uint64_t low) noexcept;

// Any result rounded once into the format.
inline ExtendedReal roundResult(std::uint16_t sign, const UnroundedResult& r) noexcept {
  if (leavesRoomForCarry(r.field)) [[likely]]
    return roundNormal(sign, r);
  return roundBeyondNormal(sign, r.field, r.high, r.low);
}

// The exact product of significands a and b, both with bit 63 set, whose
// values carry the exponent fields fieldA and fieldB (unbounded, as
// UnroundedResult's).
inline UnroundedResult multiplySignificands(int fieldA, std::uint64_t a, int fieldB,
                                            std::uint64_t b) noexcept {
  CONVERTER_PRECONDITION((a & b & ExtendedReal::kIntegerBit) != 0);
  UInt128 product = multiply64(a, b);
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
  // Without branches (the top bit is random in the data): below 2^127
  // the product moves up by one bit, otherwise the exponent goes up.
  const auto top = static_cast<unsigned>(product.high >> 63);
  const unsigned shift = 1 - top;
  const int field = fieldA + fieldB - ExtendedReal::kExponentBias + static_cast<int>(top);
  product.high = (product.high << shift) | ((product.low >> 63) & shift);
  product.low <<= shift;
  return {field, product.high, product.low};
}

// The dividend of a quotient of significand a by divisor, both with bit 63
// set, of values with the exponent fields fieldA and fieldB: a * 2^63 or
// a * 2^64 as high * 2^64 + low, whichever gives a quotient in [2^63, 2^64),
// chosen without branches, as the comparison is random in the data; field
// is the quotient's exponent field before the rounding. (Bit 63 of this
// high may be clear: it is the dividend, not yet a result.)
constexpr UnroundedResult alignDividend(int fieldA, std::uint64_t a, int fieldB,
                                        std::uint64_t divisor) noexcept {
  CONVERTER_PRECONDITION((a & divisor & ExtendedReal::kIntegerBit) != 0);
  const auto atLeast = static_cast<unsigned>(a >= divisor);
  // The low word is a's last bit at bit 63 for a * 2^63, else 0: a & atLeast
  // keeps that bit only then, with no mask to build.
  return {fieldA - fieldB + ExtendedReal::kExponentBias - 1 + static_cast<int>(atLeast),
          a >> atLeast, (a & atLeast) << 63};
}

// The quotient of the dividend alignDividend gave by divisor, as 64 bits and
// a round word. divide(high, low, &remainder) must return floor((high * 2^64
// + low) / divisor) and its remainder for every high < divisor.
//
// The remainder is never exactly half the divisor: that would make
// 2 * dividend, a multiple of 2^64 (the dividend is a * 2^63 or a * 2^64),
// equal to (2 * quotient + 1) * divisor, which holds at most 63 factors of
// two (an odd number times a non-zero divisor below 2^64). So a quotient of
// significands is never half-way, and its rounding needs no tie rule.
//
// Nor does its rounding carry out of the 64 bits: that needs a dividend
// above (2^64 - 1/2) * divisor. With a < divisor the dividend a * 2^64 is
// at most 2^64 * divisor - 2^64, below that; with a >= divisor it is
// a * 2^63 <= 2^127 - 2^63, below (2^64 - 1/2) * 2^63 = 2^127 - 2^62. So
// roundedHigh rounds a quotient in full.
template <typename DivideSignificands>
inline UnroundedResult divideAligned(const UnroundedResult& dividend, std::uint64_t divisor,
                                     DivideSignificands divide) noexcept {
  std::uint64_t remainder;
  const std::uint64_t quotient = divide(dividend.high, dividend.low, &remainder);
  // The round word from the remainder against half the divisor, without
  // branches. Above the half (remainder > divisor - remainder) it is the half
  // bit and a sticky bit, which rounds up whatever the parity; below it (never
  // at it, see above) it is the sticky bit alone, set when the remainder is
  // not zero, which never rounds up. The word is chosen whole by the one
  // comparison rather than built of two bits, so that the comparison alone
  // decides whether the quotient rounds up.
  const std::uint64_t roundWord = remainder > divisor - remainder
                                      ? ExtendedReal::kIntegerBit | 1
                                      : static_cast<std::uint64_t>(remainder != 0);
  return {dividend.field, quotient, roundWord};
}

inline std::uint16_t productSign(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  return static_cast<std::uint16_t>((a.signExponent() ^ b.signExponent()) &
                                    ExtendedReal::kSignMask);
}

// Long division of significands by the divisor.
struct DivideByLongDivision {
  std::uint64_t divisor;
  std::uint64_t operator()(std::uint64_t high, std::uint64_t low,
                           std::uint64_t* remainder) const noexcept {
    return divide128By64(high, low, divisor, remainder);
  }
};

// Division of significands by a normalised divisor through its reciprocal,
// reciprocal = reciprocalOfNormalised(divisor): two multiplications in place
// of a division.
struct DivideByReciprocal {
  std::uint64_t divisor;
  std::uint64_t reciprocal;
  std::uint64_t operator()(std::uint64_t high, std::uint64_t low,
                           std::uint64_t* remainder) const noexcept {
    return divide128By64WithReciprocal(high, low, divisor, reciprocal, remainder);
  }
};

// The common case of a / b (both normal, the quotient normal with room for
// the rounding carry), or divideGeneral otherwise.
template <typename DivideSignificands>
inline ExtendedReal divideWith(const ExtendedReal& a, const ExtendedReal& b,
                               DivideSignificands divide) noexcept {
  CONVERTER_PRECONDITION(isEncoding(a) && isEncoding(b));
  const int fieldA = a.exponentField();
  const int fieldB = b.exponentField();
  if (isNormalField(fieldA) && isNormalField(fieldB)) [[likely]] {
    // The field first, so that a quotient out of range skips the division.
    const UnroundedResult dividend =
        alignDividend(fieldA, a.significand(), fieldB, b.significand());
    if (leavesRoomForCarry(dividend.field)) [[likely]] {
      return roundNormal(productSign(a, b), divideAligned(dividend, b.significand(), divide));
    }
  }
  return divideGeneral(a, b);
}

// A double's 64-bit significand s (bit 63 set) rounded once to its 53 bits,
// to nearest with ties to even, raising kInexact when bits are dropped, in
// the double's normal range: the double with exponent field doubleField,
// 1 to 7FEh, and sign bit signBit. A carry out of field 7FEh gives the bits
// of infinity without kOverflow; toDoubleGeneral sees to that case.
template <FlagRaising kFlags = FlagRaising::kRaise>
inline double roundToNormalDouble(std::uint64_t signBit, int doubleField,
                                  std::uint64_t s) noexcept {
  CONVERTER_PRECONDITION(static_cast<unsigned>(doubleField - 1) < 0x7FEu &&
                         (s & ExtendedReal::kIntegerBit) != 0);
  // 53 bits kept, 11 dropped.
  std::uint64_t kept = s >> 11;
  if constexpr (kFlags == FlagRaising::kRaise) raiseArithmeticFlags(inexactWhen(s << 53));
  kept += roundsUpDropping(s, 11) ? 1u : 0u;
  // kept holds the hidden bit 2^52 (or 2^53 after a carry), which adds one
  // (or two) to the exponent field: the carry moves into the exponent.
  return std::bit_cast<double>(signBit |
                               ((static_cast<std::uint64_t>(doubleField - 1) << 52) + kept));
}

// The ExtendedReal of the normal double with these bits, exactly.
inline ExtendedReal fromNormalDouble(std::uint64_t bits) noexcept {
  constexpr std::uint64_t kHiddenBit = 0x0010000000000000u;  // 2^52
  constexpr std::uint64_t kFractionMask = kHiddenBit - 1;
  constexpr int kFieldShift = ExtendedReal::kExponentBias - 1023;
  const int doubleField = static_cast<int>((bits >> 52) & 0x7FF);
  CONVERTER_PRECONDITION(static_cast<unsigned>(doubleField - 1) < 0x7FEu);
  const auto sign = static_cast<std::uint16_t>((bits >> 48) & ExtendedReal::kSignMask);
  return ExtendedReal::fromBits(static_cast<std::uint16_t>(sign | (doubleField + kFieldShift)),
                                ((bits & kFractionMask) | kHiddenBit) << 11);
}

}  // namespace detail

inline ExtendedReal operator*(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  CONVERTER_PRECONDITION(detail::isEncoding(a) && detail::isEncoding(b));
  const int fieldA = a.exponentField();
  const int fieldB = b.exponentField();
  if (detail::isNormalField(fieldA) && detail::isNormalField(fieldB)) [[likely]] {
    const detail::UnroundedResult product =
        detail::multiplySignificands(fieldA, a.significand(), fieldB, b.significand());
    if (detail::leavesRoomForCarry(product.field)) [[likely]]
      return detail::roundNormal(detail::productSign(a, b), product);
  }
  return detail::multiplyGeneral(a, b);
}

inline ExtendedReal operator/(const ExtendedReal& a, const ExtendedReal& b) noexcept {
  return detail::divideWith(a, b, detail::DivideByLongDivision{b.significand()});
}

// a / b, the same bits and flags, for a b whose significand has bit 63 set
// (every normal value, infinities and NaNs) and reciprocal =
// detail::reciprocalOfNormalised(b.significand()): the common case divides
// the significands by two multiplications instead of a division.
inline ExtendedReal divideWithReciprocal(const ExtendedReal& a, const ExtendedReal& b,
                                         std::uint64_t reciprocal) noexcept {
  const std::uint64_t divisor = b.significand();
  CONVERTER_PRECONDITION((divisor & ExtendedReal::kIntegerBit) != 0 &&
                         reciprocal == detail::reciprocalOfNormalised(divisor));
  return detail::divideWith(a, b, detail::DivideByReciprocal{divisor, reciprocal});
}

namespace detail {
// A double's exponent field is biased by 1023 instead of 16383: a value's
// field less kDoubleFieldShift is its double's field before the rounding.
inline constexpr int kDoubleFieldShift = ExtendedReal::kExponentBias - 1023;
// Whether such a field, 1 to 7FDh, is that of a normal double also after
// the rounding's carry (roundToNormalDouble's domain).
constexpr bool isNormalDoubleAfterCarry(int doubleField) noexcept {
  return static_cast<unsigned>(doubleField - 1) < 0x7FDu;
}
}  // namespace detail

template <FlagRaising kFlags>
inline double ExtendedReal::toDouble() const noexcept {
  CONVERTER_PRECONDITION(detail::isEncoding(*this));
  // A normal field carries the integer bit (an encoding's invariant), so
  // the field alone picks the common case.
  const int doubleField = exponentField() - detail::kDoubleFieldShift;
  if (detail::isNormalDoubleAfterCarry(doubleField)) [[likely]] {
    return detail::roundToNormalDouble<kFlags>(
        static_cast<std::uint64_t>(signExponent_ & kSignMask) << 48, doubleField, significand_);
  }
  return detail::toDoubleGeneral(*this);
}

inline ExtendedReal ExtendedReal::fromDouble(double value) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int doubleField = static_cast<int>((bits >> 52) & 0x7FF);
  if (static_cast<unsigned>(doubleField - 1) < 0x7FEu) [[likely]] {  // a normal double
    return detail::fromNormalDouble(bits);
  }
  return detail::fromDoubleGeneral(value);
}

}  // namespace numtext
