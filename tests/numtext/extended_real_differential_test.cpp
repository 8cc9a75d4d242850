// Compares ExtendedReal arithmetic bit for bit, sticky flags included, with
// the hardware's own double-extended arithmetic where long double is that
// format. The operands are random but weighted towards the hard cases.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "extended_real_test_support.h"
#include "numtext/extended_real.h"

namespace numtext {
namespace {

constexpr int kBias = ExtendedReal::kExponentBias;
constexpr int kMaxFinite = 0x7FFE;
// hardwareFlags can set these five bits and no others, so our own flags are masked with this
// before the comparison; a further bit on our side would otherwise count as a mismatch.
constexpr std::uint8_t kCompared = ArithmeticFlags::kInvalid | ArithmeticFlags::kDivideByZero |
                                   ArithmeticFlags::kOverflow | ArithmeticFlags::kUnderflow |
                                   ArithmeticFlags::kInexact;

long long operationCount() {
  const char* text = std::getenv("CONVERTER_DIFFERENTIAL_OPERATIONS");
  if (text != nullptr && *text != '\0') return std::atoll(text);
  return 10'000'000;
}

// Where double arithmetic runs on the x87 (32-bit x86), a double that is
// passed or copied may go through its registers, whose load of a signalling
// NaN raises the invalid flag and quiets it: such an operand cannot reach
// fromDouble whole, so there the NaN operands are quiet ones.
constexpr bool kDoublesPassThroughX87 = FLT_EVAL_METHOD == 2;

// Translates the cfenv bits one by one, since the two sets need not share positions. It reports
// whatever has piled up since the last feclearexcept, so it has to be called straight after the
// hardware operation, before the result is converted.
std::uint8_t hardwareFlags() {
  int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::uint8_t flags = 0;
  if (raised & FE_INVALID) flags |= ArithmeticFlags::kInvalid;
  if (raised & FE_DIVBYZERO) flags |= ArithmeticFlags::kDivideByZero;
  if (raised & FE_OVERFLOW) flags |= ArithmeticFlags::kOverflow;
  if (raised & FE_UNDERFLOW) flags |= ArithmeticFlags::kUnderflow;
  if (raised & FE_INEXACT) flags |= ArithmeticFlags::kInexact;
  return flags;
}

// Random operands weighted towards the values where rounding is hard.
class OperandSource {
 public:
  // A fixed seed gives the same operands on every run: the standard fixes the output of
  // mt19937_64, and below() reduces it by a plain remainder rather than a library distribution.
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  std::uint64_t bits() { return random_(); }
  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  bool chance(int percent) { return below(100) < percent; }

  // A significand with bit 63 set: random, short (trailing zeros, so that
  // results are exact or ties), or one of the patterns near powers of two.
  std::uint64_t significand() {
    const std::uint64_t r = bits() | ExtendedReal::kIntegerBit;
    switch (below(8)) {
      case 0:
      case 1:
      case 2:
        return r;
      case 3:
      case 4: {
        // kept counts the leading bits that survive. With 1 the mask clears the low 63 bits and
        // leaves 0x8000000000000000, a power of two; with 64 r stays whole.
        const int kept = between(1, 64);
        return kept == 64 ? r : r & ~((std::uint64_t{1} << (64 - kept)) - 1);
      }
      case 5:
        return ~std::uint64_t{0} - static_cast<std::uint64_t>(below(4));
      case 6:
        return ExtendedReal::kIntegerBit + static_cast<std::uint64_t>(below(4));
      default:
        return r | ((std::uint64_t{1} << between(1, 20)) - 1);  // a run of low ones
    }
  }

  // A finite value with the given exponent field (0 gives a subnormal).
  ExtendedReal finite(int field) {
    const bool negative = chance(50);
    std::uint64_t m = significand();
    if (field <= 0) {
      // Shifting by at least 1 clears bit 63, as field 0 requires, and shifting by at most 63
      // leaves at least 1, the least subnormal. Varying the shift spreads the subnormals over all
      // their magnitudes.
      m >>= between(1, 63);
      if (m == 0) m = 1;
      field = 0;
    }
    if (field > kMaxFinite) field = kMaxFinite;
    return ExtendedReal::fromBits(
        static_cast<std::uint16_t>((negative ? ExtendedReal::kSignMask : 0) | field), m);
  }

  ExtendedReal special() {
    const std::uint16_t sign = chance(50) ? ExtendedReal::kSignMask : 0;
    switch (below(5)) {
      case 0:
        return ExtendedReal::fromBits(sign, 0);
      case 1:
        return ExtendedReal::infinity(sign != 0);
      case 2:  // quiet NaN; few payloads, so that equal significands occur
        return ExtendedReal::fromBits(sign | 0x7FFF,
                                      0xC000000000000000u | static_cast<std::uint64_t>(below(3)));
      case 3:  // signaling NaN
        // The mask keeps bit 62 clear, which makes the NaN signaling, and the low 1 keeps the
        // payload from being zero, which would encode an infinity.
        return ExtendedReal::fromBits(sign | 0x7FFF,
                                      0x8000000000000001u | (bits() & 0x3FFFFFFFFFFFFFFFu));
      default:
        return ExtendedReal::fromBits(sign | 0x7FFF, 0xC000000000000000u | bits());
    }
  }

  // Anything: specials, subnormals, and normals over the whole range.
  ExtendedReal any() {
    if (chance(4)) return special();
    if (chance(8)) return finite(0);
    return finite(between(1, kMaxFinite));
  }

  // A value near 1 (exponent within 70 binades).
  ExtendedReal ordinary() { return finite(between(kBias - 70, kBias + 70)); }

 private:
  std::mt19937_64 random_;
};

struct Mismatch {
  long long count = 0;
  void report(const char* what, ExtendedReal a, ExtendedReal b, ExtendedReal ours,
              std::uint8_t ourFlags, ExtendedReal expected, std::uint8_t expectedFlags) {
    // Counting goes on after the tenth line is printed, so a systematic difference yields ten
    // samples and a full total.
    if (++count <= 10) {
      std::printf(
          "%s %04X:%016llX, %04X:%016llX: got %04X:%016llX flags %02X, hardware %04X:%016llX "
          "flags %02X\n",
          what, a.signExponent(), static_cast<unsigned long long>(a.significand()),
          b.signExponent(), static_cast<unsigned long long>(b.significand()), ours.signExponent(),
          static_cast<unsigned long long>(ours.significand()), ourFlags, expected.signExponent(),
          static_cast<unsigned long long>(expected.significand()), expectedFlags);
    }
  }
};

enum class Operation { kMultiply, kDivide, kAdd, kSubtract };

// An operand pair for an operation whose result exponent field is roughly
// ea + eb - bias (multiply) or ea - eb + bias (divide), placed at the
// subnormal edge or the overflow edge.
ExtendedReal partnerFor(OperandSource& source, Operation op, int aField, int targetField) {
  // Solves the relation above for the partner's field. A multiply with aField 16000 and target 3
  // gives 3 + 16383 - 16000 = 386; a divide with aField 100 and target 3 gives 100 + 16383 - 3 =
  // 16480. A field outside the range is clamped, here at 0 or in finite() at the top, and the
  // result then misses the target.
  int field =
      op == Operation::kMultiply ? targetField + kBias - aField : aField + kBias - targetField;
  if (field < 0) field = 0;
  return source.finite(field);
}

std::pair<ExtendedReal, ExtendedReal> operandPair(OperandSource& source, Operation op) {
  // Multiply and divide get 20% any, 20% ordinary, 15% short significands, 25% subnormal edge and
  // 20% overflow edge. Add and subtract replace the last three with 25% near cancellation, 25%
  // spread exponents and 10% top of the range.
  const int style = source.below(100);
  if (style < 20) return {source.any(), source.any()};
  if (style < 40) return {source.ordinary(), source.ordinary()};
  if (op == Operation::kMultiply || op == Operation::kDivide) {
    if (style < 55) {
      // Odd significands of 33 bits: products of 65 bits are exact ties.
      auto shortOdd = [&source](int bitsKept) {
        const std::uint64_t top = (source.bits() | 1 | (std::uint64_t{1} << (bitsKept - 1))) &
                                  ((std::uint64_t{1} << bitsKept) - 1);
        return top << (64 - bitsKept);
      };
      const int aField = source.between(kBias - 40, kBias + 40);
      const std::uint64_t aSignificand = shortOdd(33);
      // With 33 bits in a, a b of 30 or 31 bits gives an exact product of at most 64 bits, 32 or
      // 33 bits give a tie whenever the product has 65, and 34 bits give 66 or 67, which is
      // inexact but never a tie.
      const std::uint64_t bSignificand = shortOdd(source.between(30, 34));
      const int bField = source.between(kBias - 40, kBias + 40);
      const std::uint16_t aSign = source.chance(50) ? 0x8000 : 0;
      return {ExtendedReal::fromBits(static_cast<std::uint16_t>(aSign | aField), aSignificand),
              ExtendedReal::fromBits(static_cast<std::uint16_t>(bField), bSignificand)};
    }
    const int aField = source.between(0, kMaxFinite);
    ExtendedReal a = source.finite(aField);
    if (style < 80) {
      // A field f stands for 2^(f - 16383), so the least subnormal, 2^-16445, would sit at -62.
      // Targets from -66 to 3 thus run from results that round to zero up to the first normals.
      return {a, partnerFor(source, op, aField, source.between(-66, 3))};  // subnormal edge
    }
    return {a, partnerFor(source, op, aField, source.between(kMaxFinite - 2, kMaxFinite + 1))};
  }
  // Addition and subtraction.
  const ExtendedReal a = source.chance(20) ? source.finite(source.between(0, 3))
                                           : source.finite(source.between(1, kMaxFinite));
  const int aField = a.exponentField();
  if (style < 65) {
    // Near cancellation: b close to a, same or neighbouring binade.
    std::uint64_t m = a.significand() + static_cast<std::uint64_t>(source.between(-4, 4));
    int field = aField + source.between(-1, 1);
    if (field < 0) field = 0;
    // The offset may have wrapped m, and the field may have crossed between 0 and 1, so bit 63 is
    // rebuilt from the field: clear for 0, set for the rest. Anything else would be outside the
    // encodings.
    if (field == 0 || aField == 0) m &= ~ExtendedReal::kIntegerBit;
    if (field > 0) m |= ExtendedReal::kIntegerBit;
    if (field > kMaxFinite) field = kMaxFinite;
    const std::uint16_t sign = source.chance(50) ? 0x8000 : 0;
    return {a, ExtendedReal::fromBits(static_cast<std::uint16_t>(sign | field), m)};
  }
  if (style < 90) {
    // Exponent distances around the width of the significand (ties, sticky bits).
    int field = aField - source.between(0, 135);
    // Beyond a distance of about 65 the smaller operand lies wholly below the rounding bit and
    // only decides whether the result is exact and which way a tie falls.
    return {a, source.finite(field < 0 ? 0 : field)};
  }
  return {source.finite(source.between(kMaxFinite - 2, kMaxFinite)),
          source.finite(source.between(kMaxFinite - 70, kMaxFinite))};
}

void runBinary(Operation op, const char* name, std::uint64_t seed) {
  OperandSource source(seed);
  Mismatch mismatch;
  const long long count = operationCount();
  for (long long i = 0; i < count; ++i) {
    auto [a, b] = operandPair(source, op);
    // Puts the weighted partner on either side. A swapped division also reaches the other edge: a
    // quotient aimed at field 3 becomes one near 2 * 16383 - 3 = 32763, close to overflow.
    if (source.chance(50)) std::swap(a, b);
    // volatile makes the operation below happen at run time, between the clearing and the reading
    // of the hardware flags; folded at compile time, it would raise none.
    volatile long double x = toLongDouble(a);
    volatile long double y = toLongDouble(b);
    volatile long double z;
    clearArithmeticFlags();
    ExtendedReal ours;
    // The operands are converted before both clears, so flags from the conversion do not count.
    // Our operation runs inside this window too, so a hardware flag it raised would be taken for
    // the hardware's own.
    std::feclearexcept(FE_ALL_EXCEPT);
    switch (op) {
      case Operation::kMultiply:
        ours = a * b;
        z = x * y;
        break;
      case Operation::kDivide:
        ours = a / b;
        z = x / y;
        break;
      case Operation::kAdd:
        ours = a + b;
        z = x + y;
        break;
      case Operation::kSubtract:
        ours = a - b;
        z = x - y;
        break;
    }
    const std::uint8_t expectedFlags = hardwareFlags();
    const ExtendedReal expected = fromLongDouble(z);
    const std::uint8_t ourFlags = arithmeticFlags() & kCompared;
    // sameBits rather than ==, which takes -0 and +0 as equal and a NaN as unequal to itself.
    if (!ours.sameBits(expected) || ourFlags != expectedFlags) {
      mismatch.report(name, a, b, ours, ourFlags, expected, expectedFlags);
    }
  }
  EXPECT_EQ(mismatch.count, 0) << name;
}

class ExtendedRealDifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kLongDoubleIsExtended) GTEST_SKIP() << "long double is not the double-extended format";
  }
};

TEST_F(ExtendedRealDifferentialTest, MultiplyMatchesHardware) {
  runBinary(Operation::kMultiply, "multiply", 1);
}
TEST_F(ExtendedRealDifferentialTest, DivideMatchesHardware) {
  runBinary(Operation::kDivide, "divide", 2);
}
TEST_F(ExtendedRealDifferentialTest, AddMatchesHardware) {
  runBinary(Operation::kAdd, "add", 3);
}
TEST_F(ExtendedRealDifferentialTest, SubtractMatchesHardware) {
  runBinary(Operation::kSubtract, "subtract", 4);
}

TEST_F(ExtendedRealDifferentialTest, ToDoubleMatchesHardware) {
  OperandSource source(5);
  Mismatch mismatch;
  const long long count = operationCount();
  for (long long i = 0; i < count; ++i) {
    ExtendedReal a;
    const int style = source.below(100);
    if (style < 20) {
      a = source.any();
    } else if (style < 70) {
      // Around the double's subnormal range: 2^-1075 .. 2^-1018.
      a = source.finite(kBias + source.between(-1080, -1018));
    } else if (style < 85) {
      a = source.finite(kBias + source.between(1020, 1025));  // overflow edge
    } else {
      a = source.finite(kBias + source.between(-1022, 1023));
    }
    if (source.chance(30)) {
      // A tie at 53 bits, or just beside it.
      const std::uint64_t m = (a.significand() & ~std::uint64_t{0x7FF}) | 0x400;
      // A double keeps 53 of the 64 bits, so 11 are dropped: 0x7FF masks them and 0x400 is their
      // half; the offset gives 0x3FF, 0x400 or 0x401. Only normals are changed, since an infinity
      // given these bits would become a NaN and a zero a subnormal.
      if (a.isFinite() && !a.isZero() && !a.isSubnormal()) {
        a = ExtendedReal::fromBits(a.signExponent(),
                                   m + static_cast<std::uint64_t>(source.between(-1, 1)));
      }
    }
    volatile long double x = toLongDouble(a);
    volatile double z;
    clearArithmeticFlags();
    std::feclearexcept(FE_ALL_EXCEPT);
    const double ours = a.toDouble();
    z = static_cast<double>(x);
    const std::uint8_t expectedFlags = hardwareFlags();
    const double expected = z;
    const std::uint8_t ourFlags = arithmeticFlags() & kCompared;
    std::uint64_t ourBits, expectedBits;
    std::memcpy(&ourBits, &ours, 8);
    std::memcpy(&expectedBits, &expected, 8);
    if (ourBits != expectedBits || ourFlags != expectedFlags) {
      mismatch.report("toDouble", a, a, ExtendedReal::fromBits(0, ourBits), ourFlags,
                      ExtendedReal::fromBits(0, expectedBits), expectedFlags);
    }
  }
  EXPECT_EQ(mismatch.count, 0);
}

TEST_F(ExtendedRealDifferentialTest, FromDoubleMatchesHardware) {
  OperandSource source(6);
  Mismatch mismatch;
  const long long count = operationCount();
  for (long long i = 0; i < count; ++i) {
    std::uint64_t bits = source.bits();
    switch (source.below(4)) {
      case 0:
        bits &= 0x800FFFFFFFFFFFFFu;  // subnormal or zero
        if (source.chance(50)) bits >>= source.between(0, 52);
        break;
      case 1:
        bits |= 0x7FF0000000000000u;  // infinity or NaN
        // A random fraction is almost never zero, so infinities have to be made on purpose; the
        // rest are NaNs, quiet or signaling by bit 51.
        if (source.chance(20)) bits &= 0xFFF0000000000000u;
        break;
      default:
        break;
    }
    const bool nan =
        (bits & 0x7FF0000000000000u) == 0x7FF0000000000000u && (bits & 0x000FFFFFFFFFFFFFu) != 0;
    if (kDoublesPassThroughX87 && nan) bits |= 0x0008000000000000u;
    double d;
    std::memcpy(&d, &bits, 8);
    volatile double x = d;
    volatile long double z;
    clearArithmeticFlags();
    std::feclearexcept(FE_ALL_EXCEPT);
    const ExtendedReal ours = ExtendedReal::fromDouble(d);
    z = x;
    const std::uint8_t expectedFlags = hardwareFlags();
    const ExtendedReal expected = fromLongDouble(z);
    const std::uint8_t ourFlags = arithmeticFlags() & kCompared;
    if (!ours.sameBits(expected) || ourFlags != expectedFlags) {
      mismatch.report("fromDouble", ExtendedReal::fromBits(0, bits), ExtendedReal(), ours, ourFlags,
                      expected, expectedFlags);
    }
  }
  EXPECT_EQ(mismatch.count, 0);
}

TEST_F(ExtendedRealDifferentialTest, RoundedToIntegerMatchesHardware) {
  OperandSource source(7);
  Mismatch mismatch;
  const long long count = operationCount();
  // 2^63: adding and subtracting it rounds any smaller magnitude to an integer.
  volatile long double twoTo63 = 9223372036854775808.0L;
  for (long long i = 0; i < count; ++i) {
    const ExtendedReal a =
        source.chance(15) ? source.any() : source.finite(kBias + source.between(-3, 66));
    volatile long double x = toLongDouble(a);
    volatile long double z;
    clearArithmeticFlags();
    std::feclearexcept(FE_ALL_EXCEPT);
    const ExtendedReal ours = roundedToInteger(a);
    const bool small = a.isFinite() && a.exponentField() < kBias + 63;
    if (a.isNaN()) {
      // Copying a long double need not quieten a signaling NaN or raise invalid; an addition does
      // both, and 2^63 leaves the payload as it is.
      z = x + twoTo63;
    } else if (!small || a.isZero()) {
      z = x;
    } else if (a.isNegative()) {
      // The constant must have the sign of x. Adding 2^63 to -0.3 would land below 2^63, where the
      // spacing is 0.5, and give -0.5 instead of zero.
      z = (x - twoTo63) + twoTo63;
    } else {
      // From 2^63 to 2^64 the spacing is 1, so the first step rounds to an integer, ties to even,
      // and the second is exact: 2.5 becomes 2^63 + 2 and then 2.
      z = (x + twoTo63) - twoTo63;
    }
    const std::uint8_t expectedFlags = hardwareFlags();
    ExtendedReal expected = fromLongDouble(z);
    // The hardware path turns -0.3 into -2^63 and then +0, but roundedToInteger keeps the sign of
    // its operand, so the minus is put back before comparing.
    if (expected.isZero()) expected = a.isNegative() ? expected.absolute().negated() : expected;
    const std::uint8_t ourFlags = arithmeticFlags() & kCompared;
    if (!ours.sameBits(expected) || ourFlags != expectedFlags) {
      mismatch.report("roundedToInteger", a, a, ours, ourFlags, expected, expectedFlags);
    }
  }
  EXPECT_EQ(mismatch.count, 0);
}

}  // namespace
}  // namespace numtext
