/*
 * Checks scaleByPowerOfTen and the tables behind it against results worked out in other ways. A
 * small big-integer type forms powers of ten exactly and rounds them once, which gives the
 * reference for the table entries and for the low powers. The division tests compare several ways
 * to divide on the same dividends, and the last tests compare whole scalings with the variant that
 * skips the flags and with long double hardware. The arithmetic flags are shared state that
 * accumulates over operations, so a test that looks at them clears them right before the
 * operations it judges.
 */
#include "scale_by_power_of_ten.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "extended_real_test_support.h"
#include "numtext/extended_real.h"

namespace numtext {
namespace {

using F = ArithmeticFlags;

// A minimal unsigned big integer: enough for 10^4096 (about 13600 bits).
class BigUnsigned {
 public:
  // The limbs are base 2^32 digits, least significant first. The top limb must stay nonzero,
  // because bitLength looks for the highest set bit there alone.
  explicit BigUnsigned(std::uint32_t value) : limbs_{value} {}

  // Schoolbook multiplication by one limb. The 64-bit product cannot overflow: (2^32 - 1) * (2^32
  // - 1) + (2^32 - 1) is (2^32 - 1) * 2^32, so the carry also fits in 32 bits.
  void multiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    // A limb is added only for a nonzero carry, which keeps the top limb nonzero for any nonzero
    // factor.
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  // Position of the highest set bit plus one. For 10 = 1010b in a single limb, top stops at 3 and
  // the result is 4.
  int bitLength() const {
    int top = 31;
    while (top >= 0 && ((limbs_.back() >> top) & 1) == 0) --top;
    return static_cast<int>(32 * (limbs_.size() - 1)) + top + 1;
  }
  // A negative index reads as 0, which nearestTo relies on for numbers shorter than 65 bits. An
  // index from above must lie within the stored limbs.
  bool bit(int i) const {
    return i >= 0 && ((limbs_[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1) != 0;
  }
  // Tells whether anything nonzero lies under bit i; for i of zero or less the loop does not run
  // and the answer is false.
  bool anyBitBelow(int i) const {
    for (int k = 0; k < i; ++k) {
      if (bit(k)) return true;
    }
    return false;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// How the rounded value relates to the exact one: equal, below it or above it.
enum class Direction { kExact, kDown, kUp };

struct Nearest {
  ExtendedReal value;
  Direction direction;
  // Set when the dropped bits are exactly one half unit, so that only the ties-to-even rule
  // decided the direction.
  bool tie;
};

// The ExtendedReal nearest to a positive big integer, ties to even, and
// which way it was rounded.
Nearest nearestTo(const BigUnsigned& n) {
  const int length = n.bitLength();
  std::uint64_t top = 0;
  // Collects the 64 leading bits, highest first. A shorter number is filled with zeros from the
  // right: 10 has length 4, so top becomes A000000000000000h and the exponent field is the bias
  // plus 3.
  for (int i = 0; i < 64; ++i) top = (top << 1) | (n.bit(length - 1 - i) ? 1 : 0);
  // The first dropped bit is worth half a unit of top, and sticky tells whether anything follows
  // it. Together they separate below half, exactly half and above half.
  const bool half = n.bit(length - 65);
  const bool sticky = n.anyBitBelow(length - 65);
  int exponent = ExtendedReal::kExponentBias + length - 1;
  Direction direction = half || sticky ? Direction::kDown : Direction::kExact;
  // Rounds up above half, and at exactly half only if top is odd, which makes it even.
  if (half && (sticky || (top & 1) != 0)) {
    direction = Direction::kUp;
    // All ones plus one wraps to 0; the value is then the next power of two, so the integer bit is
    // set again and the exponent grows by one.
    if (++top == 0) {
      top = ExtendedReal::kIntegerBit;
      ++exponent;
    }
  }
  return {ExtendedReal::fromBits(static_cast<std::uint16_t>(exponent), top), direction,
          half && !sticky};
}

// Exact for every n, since no step rounds; n = 0 gives 1.
BigUnsigned powerOfTen(int n) {
  BigUnsigned p(1);
  for (int i = 0; i < n; ++i) p.multiplyBy(10);
  return p;
}

TEST(PowerOfTenTables, HoldTheNearestValuesRoundedAsDocumented) {
  for (std::size_t i = 0; i < kSmallPowersOfTen.size(); ++i) {
    BigUnsigned p = powerOfTen(static_cast<int>(i));
    EXPECT_EQ(hex(ExtendedReal::fromInteger(kSmallPowersOfTen[i])), hex(nearestTo(p).value));
  }
  // One entry for each large power, from 10^8 to 10^4096 in order. A change in the size of
  // kLargePowersOfTen needs a matching change here.
  const Direction documented[] = {
      Direction::kExact, Direction::kExact, Direction::kUp,   Direction::kDown, Direction::kUp,
      Direction::kUp,    Direction::kUp,    Direction::kDown, Direction::kUp,   Direction::kUp};
  BigUnsigned p(1);
  int exponent = 0;
  for (std::size_t k = 0; k < kLargePowersOfTen.size(); ++k) {
    // Targets double from 8: k = 0 gives 10^8, k = 5 gives 10^256, k = 9 gives 10^4096. Because p
    // and exponent carry over between rounds, each target only needs the factors still lacking.
    const int target = 8 << k;
    for (; exponent < target; ++exponent) p.multiplyBy(10);
    const Nearest nearest = nearestTo(p);
    EXPECT_EQ(hex(kLargePowersOfTen[k]), hex(nearest.value)) << "10^" << target;
    EXPECT_EQ(nearest.direction, documented[k]) << "10^" << target;
    EXPECT_FALSE(nearest.tie) << "10^" << target;
  }
}

// An entry has to equal the product built step by step, with the roundings of its steps, and not
// the value nearest to 10^m. Its flags must be those the steps raise, so that a lookup can stand
// in for them.
TEST(PowerOfTenTables, TabulatedPowersAreTheStepwiseProductsWithTheirFlags) {
  for (int m = 0; m <= kTabulatedPowerLimit; ++m) {
    clearArithmeticFlags();
    const ExtendedReal power = detail::stepwisePowerOfTen(static_cast<unsigned>(m));
    const TabulatedPowerOfTen& entry = kTabulatedPowersOfTen[static_cast<std::size_t>(m)];
    EXPECT_EQ(hex(ExtendedReal::fromBits(entry.signExponent, entry.significand)), hex(power))
        << "10^" << m;
    EXPECT_EQ(entry.flags, arithmeticFlags()) << "10^" << m;
  }
}

TEST(PowerOfTenTables, TabulatedReciprocalsBelongToTheTabulatedSignificands) {
  for (std::size_t m = 0; m < kTabulatedPowersOfTen.size(); ++m) {
    // The significand has its top bit set, so ~d is less than d and the quotient fits in 64 bits.
    // Taking ~d as the high half subtracts d * 2^64 from 2^128 - 1, which is where the - 2^64
    // comes from: d = 2^63 gives 2^65 - 1 - 2^64 = 2^64 - 1.
    const std::uint64_t d = kTabulatedPowersOfTen[m].significand;
    std::uint64_t remainder = 0;
    // floor((2^128 - 1) / d) - 2^64, by the long division.
    EXPECT_EQ(kTabulatedReciprocals[m],
              detail::divide128By64Portable(~d, ~std::uint64_t{0}, d, &remainder))
        << "10^" << m;
  }
}

// Over the divisions that the scalings make, for every tabulated divisor and
// the dividends a * 2^63 and a * 2^64 of random significands and of the
// significands next to the divisor and to the ends of the binade: the
// division of divide128By64 (the hardware one where the target has it), the
// one by the reciprocal and the portable long division agree, and a quotient of
// significands is never half-way, so its rounding drops the tie rule, nor
// carries out of the 64 bits when rounded (10^0 = 2^63 with the all-ones
// significand is the largest quotient, 2^64 - 1 exactly).
TEST(PowerOfTenTables, QuotientsOfSignificandsAgreeAndNeitherTieNorCarry) {
  std::mt19937_64 random(0x5EED0021);
  for (std::size_t m = 0; m < kTabulatedPowersOfTen.size(); ++m) {
    const std::uint64_t d = kTabulatedPowersOfTen[m].significand;
    std::vector<std::uint64_t> significands = {ExtendedReal::kIntegerBit, ~std::uint64_t{0}, d,
                                               d + 1, d - 1};
    for (int i = 0; i < 200; ++i) significands.push_back(random() | ExtendedReal::kIntegerBit);
    for (const std::uint64_t a : significands) {
      // For 10^0 the divisor is 2^63, and d - 1 then lacks the integer bit and is no normal
      // significand.
      if ((a & ExtendedReal::kIntegerBit) == 0) continue;
      // Both operands get the same exponent because only the two halves of the dividend are used
      // here.
      const detail::UnroundedResult dividend = detail::alignDividend(0x3FFF, a, 0x3FFF, d);
      std::uint64_t remainder = 0;
      const std::uint64_t quotient =
          detail::divide128By64Portable(dividend.high, dividend.low, d, &remainder);
      // Half-way would mean remainder * 2 == d. Comparing with d - remainder says the same without
      // a doubling that could overflow 64 bits.
      ASSERT_NE(remainder, d - remainder) << "10^" << m << " " << hexText(a);
      std::uint64_t inUseRemainder = 0;
      std::uint64_t reciprocalRemainder = 0;
      ASSERT_EQ(detail::divide128By64(dividend.high, dividend.low, d, &inUseRemainder), quotient);
      ASSERT_EQ(detail::divide128By64WithReciprocal(dividend.high, dividend.low, d,
                                                    kTabulatedReciprocals[m], &reciprocalRemainder),
                quotient);
      ASSERT_EQ(inUseRemainder, remainder);
      ASSERT_EQ(reciprocalRemainder, remainder);
      const std::uint64_t rounded = detail::roundedHigh(detail::divideAligned(
          dividend, d, detail::DivideByReciprocal{d, kTabulatedReciprocals[m]}));
      // With ties ruled out above, remainder > d / 2 means more than half for odd divisors too:
      // for d = 7, d / 2 is 3, so 4 rounds up and 3 does not.
      ASSERT_EQ(rounded, quotient + (remainder > d / 2 ? 1 : 0)) << "10^" << m << " " << hexText(a);
      // A rounding carry out of 2^64 - 1 would wrap to 0.
      ASSERT_NE(rounded, 0u) << "10^" << m << " " << hexText(a);
    }
  }
}

// The operand must come back without any arithmetic on it: a multiplication by 1 would turn the
// signaling NaN into a quiet one and raise the invalid flag.
TEST(ScaleByPowerOfTen, ZeroPowerReturnsTheOperandBitForBit) {
  const ExtendedReal operands[] = {
      ExtendedReal::fromBits(0x7FFF, 0x8000000000000001u),  // signaling NaN
      ExtendedReal::fromBits(0xFFFF, 0xC000000000000000u),  // the default NaN
      ExtendedReal::fromBits(0x0000, 0x0000000000000001u),  // least subnormal
      ExtendedReal::fromBits(0x8000, 0),                    // -0
      ExtendedReal::fromBits(0x4005, 0xADF85458A2BB4A9Bu)};
  for (const ExtendedReal& x : operands) {
    clearArithmeticFlags();
    EXPECT_EQ(hex(scaleByPowerOfTen(x, 0)), hex(x));
    EXPECT_EQ(arithmeticFlags(), 0);
  }
}

// 10^n is 5^n * 2^n, so it is exact while 5^n fits in 64 bits: 5^27 is about 7.5e18 and fits, 5^28
// is about 3.7e19 and does not. 10^28 is still the nearest value because 10^4 * 10^8 is exact and
// only the last factor, 10^16, rounds.
TEST(ScaleByPowerOfTen, IsExactUpTo27AndNearestAt28) {
  const ExtendedReal one = ExtendedReal::fromUnsigned(1);
  for (int n = 1; n <= 28; ++n) {
    clearArithmeticFlags();
    const ExtendedReal result = scaleByPowerOfTen(one, static_cast<std::int16_t>(n));
    const Nearest nearest = nearestTo(powerOfTen(n));
    EXPECT_EQ(hex(result), hex(nearest.value)) << "10^" << n;
    EXPECT_EQ(arithmeticFlags(), n <= 27 ? 0 : F::kInexact) << "10^" << n;
  }
  // Compares with a plain integer, independent of BigUnsigned and nearestTo.
  EXPECT_EQ(hex(scaleByPowerOfTen(one, 17)), hex(ExtendedReal::fromUnsigned(100000000000000000u)));
}

TEST(ScaleByPowerOfTen, NegativePowersDivideRatherThanMultiplyByAReciprocal) {
  const ExtendedReal one = ExtendedReal::fromUnsigned(1);
  const ExtendedReal tenth = ExtendedReal::fromBits(0x3FFB, 0xCCCCCCCCCCCCCCCDu);  // nearest 0.1
  EXPECT_EQ(hex(scaleByPowerOfTen(one, -1)), hex(tenth));
  // 9 / 10 is the nearest to 0.9 (0.9 * 2^64 = ...6454.4 rounds down); 9 times the
  // stored 0.1 carries that 0.1's rounding and lands one unit above.
  const ExtendedReal nine = ExtendedReal::fromUnsigned(9);
  EXPECT_EQ(hex(scaleByPowerOfTen(nine, -1)), "3FFE:E666666666666666");
  EXPECT_EQ(hex(nine * tenth), "3FFE:E666666666666667");
}

// At 4096 the power is a single table entry and one operation suffices. From 4097 on, 10^4096 is
// applied to the operand first and the rest afterwards, so the order of the roundings shows in the
// last bits. Powers up to 8192 could not be built as one factor, as the format ends near 10^4932.
TEST(ScaleByPowerOfTen, LargePowersTakeTheExtraStepOnlyBeyond4096) {
  const ExtendedReal x = ExtendedReal::fromBits(0x3FFF, 0xC90FDAA22168C235u);
  const ExtendedReal ten = ExtendedReal::fromUnsigned(10);
  const ExtendedReal big = kLargePowersOfTen[9];
  EXPECT_EQ(hex(scaleByPowerOfTen(x, 4096)), hex(x * big));
  EXPECT_EQ(hex(scaleByPowerOfTen(x, -4096)), hex(x / big));
  EXPECT_EQ(hex(scaleByPowerOfTen(x, 4097)), hex((x * big) * ten));
  EXPECT_EQ(hex(scaleByPowerOfTen(x, -4097)), hex((x / big) / ten));
  // 281 = 1 + 8 * (1 + 2 + 32): 10 x 10^8 x 10^16 x 10^256, in that order.
  const ExtendedReal p281 =
      ((ten * kLargePowersOfTen[0]) * kLargePowersOfTen[1]) * kLargePowersOfTen[5];
  EXPECT_EQ(hex(scaleByPowerOfTen(x, 281)), hex(x * p281));
}

TEST(ScaleByPowerOfTen, OverflowsAndUnderflowsWithTheirFlags) {
  const ExtendedReal one = ExtendedReal::fromUnsigned(1);
  struct Case {
    std::int16_t n;
    const char* expected;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {5000, "7FFF:8000000000000000", F::kOverflow | F::kInexact},
      {-5000, "0000:0000000000000000", F::kUnderflow | F::kInexact},
  };
  for (const Case& c : cases) {
    clearArithmeticFlags();
    EXPECT_EQ(hex(scaleByPowerOfTen(one, c.n)), c.expected) << c.n;
    // Only the listed flags are required; others may be raised as well.
    EXPECT_EQ(arithmeticFlags() & c.flags, c.flags) << c.n;
  }
  clearArithmeticFlags();
  // 10^-4940 lies between the least subnormal, about 3.6e-4951, and the least normal number, about
  // 3.4e-4932.
  const ExtendedReal tiny = scaleByPowerOfTen(one, -4940);
  EXPECT_TRUE(tiny.isSubnormal()) << hex(tiny);
  EXPECT_NE(arithmeticFlags() & F::kUnderflow, 0);

  // Zero must stay zero even for powers beyond the format's range, which holds because each factor
  // applied is finite; zero times infinity would be a NaN with the invalid flag.
  const ExtendedReal zero;
  clearArithmeticFlags();
  for (int n = -8192; n <= 8192; n += 7) {
    EXPECT_EQ(hex(scaleByPowerOfTen(zero, static_cast<std::int16_t>(n))), hex(zero)) << n;
  }
  // Building the power may be inexact; nothing else is raised.
  EXPECT_EQ(arithmeticFlags() & ~F::kInexact, 0);
}

#if defined(CONVERTER_CHECKED)
// The limit of 8192 is 4096 for the extra step plus the 4096 that the largest table entry covers.
TEST(ScaleByPowerOfTen, StopsOnAPowerBeyondItsDomainInTheCheckedBuilds) {
  EXPECT_DEATH(scaleByPowerOfTen(ExtendedReal::fromUnsigned(1), 8193), "precondition failed");
  EXPECT_DEATH(scaleByPowerOfTen(ExtendedReal::fromUnsigned(1), -8193), "precondition failed");
}
#endif

// Where long double is the double-extended format, the same sequence of
// hardware operations gives the same bits and flags for every n.
long double hardwareScale(long double x, int n) {
  // volatile makes the operations happen at run time, one by one, so that they are not folded by
  // the compiler and the hardware raises their flags.
  volatile long double value = x;
  if (n > 4096) {
    value = value * toLongDouble(kLargePowersOfTen[9]);
    n -= 4096;
  } else if (n < -4096) {
    value = value / toLongDouble(kLargePowersOfTen[9]);
    n += 4096;
  }
  // Only an n passed in as 0 gets here as 0, since the steps above leave at least 1 or at most -1.
  if (n == 0) return value;
  int m = n < 0 ? -n : n;
  // The low three bits of m pick the small power, the others the large ones: 281 % 8 = 1 gives 10,
  // and 281 / 8 = 35 = 100011b takes entries 0, 1 and 5, that is 10^8, 10^16 and 10^256.
  volatile long double power =
      static_cast<long double>(kSmallPowersOfTen[static_cast<std::size_t>(m % 8)]);
  m /= 8;
  for (std::size_t k = 0; m != 0; ++k, m /= 2) {
    if ((m & 1) != 0) power = power * toLongDouble(kLargePowersOfTen[k]);
  }
  value = n > 0 ? value * power : value / power;
  return value;
}

// Operands at the edges of the paths of scaleByPowerOfTen.
std::vector<ExtendedReal> edgeOperands() {
  // On the field values below: 10^350 lies between 2^1162 and 2^1163. Dividing 1.0 with field
  // 04B0h = 1200 by it leaves field 37, well inside the normal range, whereas 048Bh = 1163 comes
  // down to 0 and is subnormal.
  return {
      ExtendedReal::fromUnsigned(1),
      ExtendedReal::fromUnsigned(123456789012345678u),
      ExtendedReal::fromBits(0x3FFF, 0xC90FDAA22168C235u),
      ExtendedReal::fromBits(0x0000, 0x0000000000000001u),
      ExtendedReal::fromBits(0x7FFE, 0xFFFFFFFFFFFFFFFFu),
      ExtendedReal::fromDouble(4.9406564584124654e-324),
      ExtendedReal::fromDouble(1.7976931348623157e308),
      // Around the fields whose scaling by a tabulated power (up to 10^350)
      // stays normal: just inside the shortcut's range and where a quotient
      // or a product first leaves the normal range; and a negative operand.
      ExtendedReal::fromBits(0x04B0, 0x8000000000000000u),
      ExtendedReal::fromBits(0x04AF, 0xFFFFFFFFFFFFFFFFu),
      ExtendedReal::fromBits(0x048B, 0x8000000000000001u),
      ExtendedReal::fromBits(0x7B4E, 0xFFFFFFFFFFFFFFFFu),
      ExtendedReal::fromBits(0x7B73, 0xFFFFFFFFFFFFFFFFu),
      ExtendedReal::fromBits(0xC005, 0xADF85458A2BB4A9Bu),
  };
}

TEST(ScaleByPowerOfTen, SkippingTheFlagsGivesTheSameBitsForEveryPower) {
  int mismatches = 0;
  for (const ExtendedReal& x : edgeOperands()) {
    for (int n = -8192; n <= 8192; ++n) {
      const auto scale = static_cast<std::int16_t>(n);
      const ExtendedReal flagged = scaleByPowerOfTen(x, scale);
      const ExtendedReal skipped = scaleByPowerOfTen<FlagRaising::kSkip>(x, scale);
      // Compares bits, so +0 and -0 count as different. The counter goes up only on a mismatch,
      // and just the first ten are printed while the loop counts on.
      if (!skipped.sameBits(flagged) && ++mismatches <= 10) {
        ADD_FAILURE() << hex(x) << " n=" << n << ": " << hex(skipped) << " vs " << hex(flagged);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(ScaleByPowerOfTen, MatchesTheHardwareSequenceForEveryPower) {
  if (!kLongDoubleIsExtended) GTEST_SKIP() << "long double is not the double-extended format";
  const std::vector<ExtendedReal> operands = edgeOperands();
  // Limits the comparison to the five exceptions that <cfenv> can report; any other bit in
  // arithmeticFlags() is left out.
  constexpr int kCompared =
      F::kInvalid | F::kDivideByZero | F::kOverflow | F::kUnderflow | F::kInexact;
  int mismatches = 0;
  for (const ExtendedReal& x : operands) {
    for (int n = -8192; n <= 8192; ++n) {
      clearArithmeticFlags();
      const ExtendedReal ours = scaleByPowerOfTen(x, static_cast<std::int16_t>(n));
      // The hardware flags accumulate just as ours do, so both sets are cleared for each pair of
      // operand and power.
      std::feclearexcept(FE_ALL_EXCEPT);
      const ExtendedReal expected = fromLongDouble(hardwareScale(toLongDouble(x), n));
      const int raised = std::fetestexcept(FE_ALL_EXCEPT);
      // The values of the FE_ macros depend on the platform, so they are translated one by one.
      int expectedFlags = 0;
      if (raised & FE_INVALID) expectedFlags |= F::kInvalid;
      if (raised & FE_DIVBYZERO) expectedFlags |= F::kDivideByZero;
      if (raised & FE_OVERFLOW) expectedFlags |= F::kOverflow;
      if (raised & FE_UNDERFLOW) expectedFlags |= F::kUnderflow;
      if (raised & FE_INEXACT) expectedFlags |= F::kInexact;
      if (!ours.sameBits(expected) || (arithmeticFlags() & kCompared) != expectedFlags) {
        if (++mismatches <= 10) {
          ADD_FAILURE() << hex(x) << " n=" << n << ": " << hex(ours) << " vs " << hex(expected);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace numtext
