/*
 * Pins extended-precision arithmetic to exact result bits and sticky flags from tables of known
 * cases, and checks fast integer paths against slower ones. Single operations mostly go through
 * expectResult, which clears the flags, runs a callable and compares both outcomes. Flags persist
 * from one operation to the next, so a comparison of the whole set has to start from a clear. The
 * later loops draw operands from fixed seeds, with edge values in the first rounds, and hold the
 * portable, native and reciprocal divisions to one another and to the identities they must
 * satisfy.
 */
#include "numtext/extended_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "extended_real_test_support.h"
#include "numtext/uint128.h"

namespace numtext {
namespace {

using F = ArithmeticFlags;

constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kInexact = F::kInexact;
// Underflow is expected together with inexact: a tiny result that is exact raises neither, as
// halving the least normal shows below.
constexpr std::uint8_t kTiny = F::kUnderflow | F::kInexact;
constexpr std::uint8_t kHuge = F::kOverflow | F::kInexact;

// signExponent has the sign in bit 15 above the exponent field, and the significand carries its
// leading one explicitly: x(0x4000, 0xC000000000000000) is 1.5 * 2^1 = 3. The test for checked
// builds also uses it for patterns that are no valid encoding.
constexpr ExtendedReal x(std::uint16_t signExponent, std::uint64_t significand) {
  return ExtendedReal::fromBits(signExponent, significand);
}

constexpr ExtendedReal kOne = x(0x3FFF, 0x8000000000000000u);
constexpr ExtendedReal kTwo = x(0x4000, 0x8000000000000000u);
constexpr ExtendedReal kHalf = x(0x3FFE, 0x8000000000000000u);
constexpr ExtendedReal kMinSubnormal = x(0x0000, 0x0000000000000001u);
constexpr ExtendedReal kMinNormal = x(0x0001, 0x8000000000000000u);
constexpr ExtendedReal kMaxFinite = x(0x7FFE, 0xFFFFFFFFFFFFFFFFu);
constexpr ExtendedReal kQuietNaN = x(0x7FFF, 0xC000000000000005u);
// Differs from kQuietNaN in bit 62 alone, so quietening it gives exactly the bits of kQuietNaN;
// the NaN tests rely on that.
constexpr ExtendedReal kSignalingNaN = x(0x7FFF, 0x8000000000000005u);

// Runs one operation from clear flags and checks the result bits and flags.
template <typename Operation>
void expectResult(Operation operation, ExtendedReal expected, std::uint8_t flags,
                  const char* what) {
  // The work comes as a callable so that it runs after the clear; a result computed by the caller
  // would have its flags wiped here. Comparing hex text tells -0 from +0 and lets equal NaNs
  // match, which == does not, and a failure prints the bits.
  clearArithmeticFlags();
  const ExtendedReal result = operation();
  EXPECT_EQ(hex(result), hex(expected)) << what;
  EXPECT_EQ(arithmeticFlags(), flags) << what;
}

TEST(ExtendedRealIntegers, AreExactOverTheWhole64BitRange) {
  EXPECT_EQ(hex(ExtendedReal::fromUnsigned(0)), "0000:0000000000000000");
  EXPECT_EQ(hex(ExtendedReal::fromUnsigned(1)), "3FFF:8000000000000000");
  EXPECT_EQ(hex(ExtendedReal::fromUnsigned(10)), "4002:A000000000000000");
  EXPECT_EQ(hex(ExtendedReal::fromUnsigned(~std::uint64_t{0})), "403E:FFFFFFFFFFFFFFFF");
  // The magnitude 2^63 has no positive std::int64_t, so the conversion cannot simply negate its
  // argument in that type.
  EXPECT_EQ(hex(ExtendedReal::fromInteger(std::numeric_limits<std::int64_t>::min())),
            "C03E:8000000000000000");
  EXPECT_EQ(hex(ExtendedReal::fromInteger(-3)), "C000:C000000000000000");
  for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{999999999999999999},
                          ~std::uint64_t{0}, std::uint64_t{1} << 63}) {
    EXPECT_EQ(toUnsigned(ExtendedReal::fromUnsigned(v)), v);
  }
  EXPECT_EQ(arithmeticFlags() & kInexact, 0);
}

TEST(ExtendedRealFromDouble, IsExactAndQuietensNaNs) {
  struct Case {
    std::uint64_t doubleBits;
    ExtendedReal expected;
    std::uint8_t flags;
  };
  // A double's 53-bit significand moves up by 11 places, so NaN payload 1 becomes 0x800. The
  // exponent is rebased and subnormals are normalised: 2^-1074 gets field 16383 - 1074 = 15309 =
  // 0x3BCD.
  const Case cases[] = {
      {0x3FF0000000000000u, kOne, kNone},
      {0x8000000000000000u, x(0x8000, 0), kNone},
      {0x0000000000000001u, x(0x3BCD, 0x8000000000000000u), kNone},  // 2^-1074, now normal
      {0x000FFFFFFFFFFFFFu, x(0x3C00, 0xFFFFFFFFFFFFF000u), kNone},
      {0x7FEFFFFFFFFFFFFFu, x(0x43FE, 0xFFFFFFFFFFFFF800u), kNone},
      {0xFFF0000000000000u, ExtendedReal::infinity(true), kNone},
      {0x7FF8000000000001u, x(0x7FFF, 0xC000000000000800u), kNone},
      {0xFFF0000000000001u, x(0xFFFF, 0xC000000000000800u), F::kInvalid},  // signaling
  };
  for (const Case& c : cases) {
    expectResult([&] { return ExtendedReal::fromDouble(std::bit_cast<double>(c.doubleBits)); },
                 c.expected, c.flags, hex(c.expected).c_str());
  }
}

TEST(ExtendedRealToDouble, RoundsOnceAtEveryBoundary) {
  struct Case {
    ExtendedReal value;
    std::uint64_t doubleBits;
    std::uint8_t flags;
  };
  // The low 11 bits are dropped, so 0x400 is the tie. Over an even kept part it stays; 0xC00 is
  // 0x800 + 0x400, a tie over an odd part, and goes up to 2 units. At the top of the range, 0xBFF
  // drops 0x3FF, under half, and stays finite, while 0xC00 is a tie over an odd part that carries
  // to 2^1024 and so overflows.
  const Case cases[] = {
      {x(0x3FFF, 0x8000000000000400u), 0x3FF0000000000000u, kInexact},  // tie, even stays
      {x(0x3FFF, 0x8000000000000C00u), 0x3FF0000000000002u, kInexact},  // tie, odd goes up
      {x(0x3FFF, 0x8000000000000401u), 0x3FF0000000000001u, kInexact},
      {x(0x3FFF, 0xFFFFFFFFFFFFFC00u), 0x4000000000000000u, kInexact},  // carry into exponent
      {x(0x43FE, 0xFFFFFFFFFFFFFBFFu), 0x7FEFFFFFFFFFFFFFu, kInexact},
      {x(0x43FE, 0xFFFFFFFFFFFFFC00u), 0x7FF0000000000000u, kHuge},  // rounds past the largest
      {x(0xC400, 0x8000000000000000u), 0xFFF0000000000000u, kHuge},
      {x(0x3C00, 0xFFFFFFFFFFFFF000u), 0x000FFFFFFFFFFFFFu, kNone},  // exact subnormal
      // Rounds up to the smallest normal: not tiny after rounding at 53 bits...
      {x(0x3C00, 0xFFFFFFFFFFFFFC00u), 0x0010000000000000u, kInexact},
      // ...but this one is exact at 53 bits, so it is tiny and inexact.
      {x(0x3C00, 0xFFFFFFFFFFFFF800u), 0x0010000000000000u, kTiny},
      {x(0x3BCD, 0x8000000000000000u), 0x0000000000000001u, kNone},  // 2^-1074
      {x(0x3BCC, 0x8000000000000000u), 0x0000000000000000u, kTiny},  // 2^-1075: tie to 0
      {x(0x3BCC, 0x8000000000000001u), 0x0000000000000001u, kTiny},
      {x(0x3BCB, 0xFFFFFFFFFFFFFFFFu), 0x0000000000000000u, kTiny},
      {x(0x8000, 0x0000000000000001u), 0x8000000000000000u, kTiny},  // extended subnormal
      {x(0x8000, 0), 0x8000000000000000u, kNone},
      {x(0x7FFF, 0xC000000000000800u), 0x7FF8000000000001u, kNone},
      {x(0xFFFF, 0x8000000000000800u), 0xFFF8000000000001u, F::kInvalid},
      {ExtendedReal::defaultNaN(), 0xFFF8000000000000u, kNone},
  };
  for (const Case& c : cases) {
    clearArithmeticFlags();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value.toDouble()), c.doubleBits) << hex(c.value);
    EXPECT_EQ(arithmeticFlags(), c.flags) << hex(c.value);
    // Without the flags, the same double.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value.toDouble<FlagRaising::kSkip>()), c.doubleBits)
        << hex(c.value);
  }
}

TEST(ExtendedRealArithmetic, RoundsTiesToEvenAndHandlesSpecialValues) {
  const ExtendedReal one = kOne;
  // The spacing of values is 2^-63 just above 1 and 2^-64 just below it, so the ties next to 1 are
  // at 2^-64 for addition and at 2^-65 for subtraction.
  const ExtendedReal twoToMinus64 = x(0x3FBF, 0x8000000000000000u);
  const ExtendedReal twoToMinus65 = x(0x3FBE, 0x8000000000000000u);
  const ExtendedReal oneAndUlp = x(0x3FFF, 0x8000000000000001u);
  const ExtendedReal three = x(0x4000, 0xC000000000000000u);
  const ExtendedReal zero = x(0, 0);
  const ExtendedReal negativeZero = x(0x8000, 0);
  const ExtendedReal infinity = ExtendedReal::infinity();
  // Each lambda is evaluated with clear flags by expectResult.
  expectResult([&] { return one + twoToMinus64; }, one, kInexact, "1 + half ulp: tie to even");
  expectResult([&] { return oneAndUlp + twoToMinus64; }, x(0x3FFF, 0x8000000000000002u), kInexact,
               "odd + half ulp: tie up");
  expectResult([&] { return one - twoToMinus65; }, one, kInexact, "1 - half ulp below: tie");
  // The inner sum is exact, as 2^-65 and 2^-128 are 63 places apart and fit in one significand, so
  // the rounding under test is that of the subtraction.
  expectResult([&] { return one - (twoToMinus65 + x(0x3F7F, 0x8000000000000000u)); },
               x(0x3FFE, 0xFFFFFFFFFFFFFFFFu), kInexact, "just past the tie below 1");
  // The operand lies far below the last place, yet ignoring it would make the result look exact;
  // it has to survive as a sticky bit so that inexact is raised.
  expectResult([&] { return one - x(0x3F9B, 0x8000000000000000u); }, one, kInexact,
               "1 - 2^-100: sticky borrow");
  expectResult([&] { return oneAndUlp - one; }, x(0x3FC0, 0x8000000000000000u), kNone,
               "cancellation is exact");
  // An exact difference of equal values is +0 when rounding to nearest. A sum of two zeros is -0
  // only when both are, and subtraction flips the sign of its second operand first, hence -0 - +0
  // = -0.
  expectResult([&] { return one - one; }, zero, kNone, "x - x = +0");
  expectResult([&] { return one.negated() + one; }, zero, kNone, "-x + x = +0");
  expectResult([&] { return negativeZero + negativeZero; }, negativeZero, kNone, "-0 + -0");
  expectResult([&] { return zero + negativeZero; }, zero, kNone, "+0 + -0");
  expectResult([&] { return negativeZero - zero; }, negativeZero, kNone, "-0 - +0");
  expectResult([&] { return kMaxFinite + kMaxFinite; }, infinity, kHuge, "overflow on add");
  expectResult([&] { return kMaxFinite * kTwo; }, infinity, kHuge, "overflow on multiply");
  expectResult([&] { return kMaxFinite * kOne; }, kMaxFinite, kNone, "largest times 1");
  expectResult([&] { return one / three; }, x(0x3FFD, 0xAAAAAAAAAAAAAAABu), kInexact, "1/3");
  expectResult([&] { return three * three; }, x(0x4002, 0x9000000000000000u), kNone, "3*3");
  expectResult([&] { return one / zero; }, infinity, F::kDivideByZero, "1/0");
  expectResult([&] { return one.negated() / zero; }, infinity.negated(), F::kDivideByZero, "-1/+0");
  expectResult([&] { return zero / zero; }, ExtendedReal::defaultNaN(), F::kInvalid, "0/0");
  expectResult([&] { return infinity / infinity; }, ExtendedReal::defaultNaN(), F::kInvalid,
               "inf/inf");
  expectResult([&] { return infinity - infinity; }, ExtendedReal::defaultNaN(), F::kInvalid,
               "inf-inf");
  expectResult([&] { return zero * infinity; }, ExtendedReal::defaultNaN(), F::kInvalid, "0*inf");
  expectResult([&] { return one / infinity; }, zero, kNone, "1/inf");
  expectResult([&] { return negativeZero * one; }, negativeZero, kNone, "-0 * 1");
}

TEST(ExtendedRealArithmetic, UnderflowsGraduallyWithTininessAfterRounding) {
  expectResult([] { return kMinSubnormal * kHalf; }, x(0, 0), kTiny, "half the least: tie to 0");
  // In units of 2^-16445, 3 times a half is 1.5, midway between 1 and 2, and the even 2 wins; 1
  // times a half falls to 0 by the same rule.
  expectResult([] { return x(0, 3) * kHalf; }, x(0, 2), kTiny, "1.5 units: tie to 2");
  expectResult([] { return kMinNormal * kHalf; }, x(0, 0x4000000000000000u), kNone,
               "exact subnormal raises nothing");
  // Fields 0 and 1 share the unit 2^-16445, so a sum that carries into bit 63 needs its field
  // changed from 0 to 1 but no shift.
  expectResult([] { return x(0, 0x4000000000000000u) + x(0, 0x4000000000000000u); }, kMinNormal,
               kNone, "subnormals add up to the least normal");
  expectResult([] { return kMinSubnormal + kMinSubnormal; }, x(0, 2), kNone, "subnormal sum");
  expectResult([] { return kMinNormal - kMinSubnormal; }, x(0, 0x7FFFFFFFFFFFFFFFu), kNone,
               "normal minus subnormal");
  expectResult([] { return kMinSubnormal / kTwo; }, x(0, 0), kTiny, "below half the least");
  // (1.5 + 2^-62) * (2/3 - ...) lies just below 2^-16382 and rounds up to it at 64 bits:
  // not tiny after rounding, so only inexact.
  expectResult([] { return x(0x3FFE, 0xC000000000000003u) * x(0x0001, 0xAAAAAAAAAAAAAAA8u); },
               kMinNormal, kInexact, "rounds up to the least normal");
  // (1 - 2^-64) * 2^-16382 is exact at 64 bits, so tiny, and a tie in the
  // subnormals that rounds to even: the least normal.
  expectResult([] { return x(0x3FFE, 0xFFFFFFFFFFFFFFFFu) * kMinNormal; }, kMinNormal, kTiny,
               "rounds up to the least normal from an exact 64-bit value");
}

TEST(ExtendedRealArithmetic, PropagatesNaNsAsTheX87Does) {
  const ExtendedReal quietLarger = x(0x7FFF, 0xC000000000000009u);
  const ExtendedReal quietNegative = x(0xFFFF, 0xC000000000000005u);
  expectResult([&] { return kQuietNaN + kOne; }, kQuietNaN, kNone, "quiet NaN propagates");
  // A subtraction done by negating the second operand must leave a NaN out of it: the NaN comes
  // back with its own sign.
  expectResult([&] { return kOne - kQuietNaN; }, kQuietNaN, kNone, "its sign is kept");
  expectResult([&] { return kSignalingNaN * kOne; }, x(0x7FFF, 0xC000000000000005u), F::kInvalid,
               "signaling NaN is quietened");
  expectResult([&] { return kQuietNaN / quietLarger; }, quietLarger, kNone, "larger significand");
  expectResult([&] { return quietLarger + kQuietNaN; }, quietLarger, kNone, "either order");
  expectResult([&] { return quietNegative + kQuietNaN; }, kQuietNaN, kNone,
               "equal significands: the positive one");
  expectResult([&] { return kSignalingNaN + kQuietNaN; }, kQuietNaN, F::kInvalid,
               "quiet wins over signaling of the same payload");
  EXPECT_TRUE(kQuietNaN.isNaN());
  EXPECT_TRUE(kSignalingNaN.isNaN());
  EXPECT_FALSE(ExtendedReal::infinity().isNaN());
  EXPECT_TRUE(ExtendedReal::infinity().isInfinite());
  EXPECT_TRUE(kMinSubnormal.isSubnormal());
  EXPECT_FALSE(kMinNormal.isSubnormal());
}

TEST(ExtendedRealRoundedToInteger, RoundsHalfToEvenAndKeepsTheSign) {
  struct Case {
    ExtendedReal value;
    ExtendedReal expected;
    std::uint8_t flags;
  };
  // From field 0x403E on the spacing is 1 or more, so values pass unchanged. 2^63 - 0.5 is the
  // last tie: between the odd 2^63 - 1 and the even 2^63 it goes up and carries into the next
  // field. Values that shrink to zero raise inexact but no underflow.
  const Case cases[] = {
      {x(0x4000, 0xA000000000000000u), kTwo, kInexact},                            // 2.5 -> 2
      {x(0x4000, 0xE000000000000000u), x(0x4001, 0x8000000000000000u), kInexact},  // 3.5 -> 4
      {x(0xBFFD, 0x9999999999999999u), x(0x8000, 0), kInexact},                    // -0.3 -> -0
      {x(0xBFFE, 0x8000000000000000u), x(0x8000, 0), kInexact},                    // -0.5 -> -0
      {x(0x3FFE, 0x8000000000000001u), kOne, kInexact},                            // just above 0.5
      {x(0x403D, 0xFFFFFFFFFFFFFFFFu), x(0x403E, 0x8000000000000000u), kInexact},  // 2^63 - 0.5
      {x(0x403E, 0xFFFFFFFFFFFFFFFFu), x(0x403E, 0xFFFFFFFFFFFFFFFFu), kNone},     // integral
      {kOne, kOne, kNone},
      {kMinSubnormal, x(0, 0), kInexact},
      {ExtendedReal::infinity(true), ExtendedReal::infinity(true), kNone},
      {kQuietNaN, kQuietNaN, kNone},
      {kSignalingNaN, x(0x7FFF, 0xC000000000000005u), F::kInvalid},
  };
  for (const Case& c : cases) {
    expectResult([&] { return roundedToInteger(c.value); }, c.expected, c.flags,
                 hex(c.value).c_str());
  }
}

TEST(ExtendedRealComparison, OrdersValuesAndRaisesInvalidOnNaN) {
  const ExtendedReal zero = x(0, 0), negativeZero = x(0x8000, 0);
  clearArithmeticFlags();
  EXPECT_TRUE(zero == negativeZero);
  EXPECT_FALSE(zero < negativeZero);
  EXPECT_TRUE(negativeZero <= zero);
  EXPECT_TRUE(kMinSubnormal < kMinNormal);
  EXPECT_TRUE(kMinSubnormal.negated() < zero);
  EXPECT_TRUE(kTwo.negated() < kOne.negated());
  EXPECT_TRUE(ExtendedReal::infinity(true) < kMaxFinite.negated());
  EXPECT_TRUE(kMaxFinite < ExtendedReal::infinity());
  EXPECT_TRUE(kTwo >= kOne);
  EXPECT_FALSE(kOne > kOne);
  // Read before the first NaN appears, this shows that comparing ordered values, zeros of opposite
  // sign included, raises nothing.
  EXPECT_EQ(arithmeticFlags(), kNone);
  EXPECT_FALSE(kQuietNaN == kQuietNaN);
  EXPECT_TRUE(kQuietNaN != kOne);
  EXPECT_FALSE(kQuietNaN < kOne);
  EXPECT_FALSE(kOne <= kQuietNaN);
  EXPECT_EQ(arithmeticFlags(), F::kInvalid);
}

#if defined(CONVERTER_CHECKED)
// Bit patterns outside the encodings (bit 63 clear with a normal exponent
// field, bit 63 set with field 0) stop every operation in the checked builds.
TEST(ExtendedRealArithmetic, StopsOnAnOperandOutsideTheEncodingsInTheCheckedBuilds) {
  const ExtendedReal unnormal = x(0x3FFF, 0x4000000000000000u);
  const ExtendedReal pseudoSubnormal = x(0x0000, 0x8000000000000000u);
  // EXPECT_DEATH runs the expression in a child process and matches what that prints against the
  // text, so the stop does not end the test itself.
  EXPECT_DEATH(unnormal * kOne, "precondition failed");
  EXPECT_DEATH(kOne / unnormal, "precondition failed");
  EXPECT_DEATH(pseudoSubnormal + kOne, "precondition failed");
  EXPECT_DEATH(pseudoSubnormal.toDouble(), "precondition failed");
}
#endif

// The portable 128-bit helpers agree with the native ones where those exist.
TEST(UInt128Helpers, PortablePathsMatchTheFastPaths) {
  std::mt19937_64 random(11);
  const std::uint64_t edges[] = {0,
                                 1,
                                 2,
                                 0xFFFFFFFFu,
                                 0x100000000u,
                                 0x8000000000000000u,
                                 0xFFFFFFFFFFFFFFFFu,
                                 0x8000000000000001u};
  for (int i = 0; i < 200000; ++i) {
    // For the first 64 rounds i % 8 and i / 8 run through every pair of the eight edge values;
    // round 10, for one, pairs edges[2] with edges[1].
    std::uint64_t a = i < 64 ? edges[i % 8] : random();
    std::uint64_t b = i < 64 ? edges[i / 8] : random();
    const detail::UInt128 portable = detail::multiply64Portable(a, b);
    const detail::UInt128 fast = detail::multiply64(a, b);
    ASSERT_EQ(portable.high, fast.high) << a << " * " << b;
    ASSERT_EQ(portable.low, fast.low) << a << " * " << b;

    // The random shift gives divisors of every width. Or-ing in 1 keeps the divisor from being
    // zero, and every third round sets the top bit instead, which makes it normalised.
    std::uint64_t divisor = (random() >> (random() % 64)) | (i % 3 == 0 ? 0x8000000000000000u : 1);
    // The quotient fits in 64 bits only if high is below the divisor, and the x86 division
    // instruction faults otherwise, so the remainder is taken to keep this precondition.
    const std::uint64_t high = a % divisor;
    std::uint64_t portableRemainder = 0, fastRemainder = 0;
    const std::uint64_t q1 = detail::divide128By64Portable(high, b, divisor, &portableRemainder);
    const std::uint64_t q2 = detail::divide128By64(high, b, divisor, &fastRemainder);
    ASSERT_EQ(q1, q2) << high << ":" << b << " / " << divisor;
    ASSERT_EQ(portableRemainder, fastRemainder);
    // Independent check: q * divisor + r recombines to the dividend.
    const detail::UInt128 back = detail::multiply64Portable(q1, divisor);
    const std::uint64_t low = back.low + portableRemainder;
    ASSERT_EQ(low, b);
    // An unsigned sum smaller than one of its addends has wrapped, so the comparison yields the
    // carry into the high word.
    ASSERT_EQ(back.high + (low < back.low ? 1 : 0), high);
    ASSERT_LT(portableRemainder, divisor);
  }
}

// roundsUp is round to nearest, ties to even, over the dropped bits: below,
// at and above the half, with kept even and odd.
TEST(ExtendedRealRounding, RoundsUpAboveTheHalfAndAtTheHalfOnlyWhenOdd) {
  struct Case {
    // Holds the dropped bits aligned to the top of the word, so 0x8000000000000000 is exactly half
    // a unit, however many bits were dropped.
    std::uint64_t roundWord;
    bool upWhenEven;
    bool upWhenOdd;
  };
  const Case cases[] = {{0, false, false},
                        {1, false, false},
                        {0x7FFFFFFFFFFFFFFFu, false, false},
                        {0x8000000000000000u, false, true},
                        {0x8000000000000001u, true, true},
                        {0xFFFFFFFFFFFFFFFFu, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(detail::roundsUp(0x10, c.roundWord), c.upWhenEven) << c.roundWord;
    EXPECT_EQ(detail::roundsUp(0x11, c.roundWord), c.upWhenOdd) << c.roundWord;
    EXPECT_EQ(detail::inexactWhen(c.roundWord), c.roundWord != 0 ? kInexact : kNone);
  }
}

// The reciprocal division and divide128By64 (the hardware division where
// the target has it) agree with the long division for normalised divisors,
// at the edges of their domain (high = divisor - 1, all-ones and all-zero
// low words, divisors 2^63 and 2^64 - 1) and at random; the
// reciprocal itself meets its definition
// (2^64 + r) * d <= 2^128 - 1 < (2^64 + r + 1) * d.
TEST(UInt128Helpers, ReciprocalDivisionMatchesTheLongDivision) {
  std::mt19937_64 random(23);
  for (int i = 0; i < 300000; ++i) {
    // The first two rounds take the least and the greatest normalised divisor; setting bit 63
    // keeps the random ones normalised, as the reciprocal needs.
    const std::uint64_t divisor = i == 0   ? 0x8000000000000000u
                                  : i == 1 ? 0xFFFFFFFFFFFFFFFFu
                                           : random() | 0x8000000000000000u;
    const std::uint64_t reciprocal = detail::reciprocalOfNormalised(divisor);
    // (2^64 + r) * d = 2^64 * d + r * d.
    const detail::UInt128 below = detail::multiply64Portable(reciprocal, divisor);
    const std::uint64_t belowHigh = below.high + divisor;  // below 2^128: no carry out
    ASSERT_GE(belowHigh, below.high) << divisor;
    // (2^64 + r + 1) * d must exceed 2^128 - 1: adding d carries out of the
    // 128 bits.
    const bool lowCarries = below.low + divisor < below.low;
    // With d = 2^63, r is 2^64 - 1: r * d has high word 2^63 - 1 and low word 2^63, so belowHigh
    // is all ones and the low word plus d wraps to 0. The carry then leaves the full high word as
    // well, which proves that r + 1 would be too large.
    ASSERT_TRUE(lowCarries && belowHigh == 0xFFFFFFFFFFFFFFFFu) << divisor;

    // Each high is below the divisor, which is at least 2^63, as the division requires; divisor -
    // 1 gives the largest quotients.
    const std::uint64_t highs[] = {0, 1, divisor - 1, random() % divisor};
    const std::uint64_t lows[] = {0, 0xFFFFFFFFFFFFFFFFu, random(), divisor};
    for (const std::uint64_t high : highs) {
      for (const std::uint64_t low : lows) {
        std::uint64_t expectedRemainder = 0, remainder = 0;
        const std::uint64_t expected =
            detail::divide128By64Portable(high, low, divisor, &expectedRemainder);
        const std::uint64_t quotient =
            detail::divide128By64WithReciprocal(high, low, divisor, reciprocal, &remainder);
        ASSERT_EQ(quotient, expected) << high << ":" << low << " / " << divisor;
        ASSERT_EQ(remainder, expectedRemainder) << high << ":" << low << " / " << divisor;
        std::uint64_t inUseRemainder = 0;
        ASSERT_EQ(detail::divide128By64(high, low, divisor, &inUseRemainder), expected);
        ASSERT_EQ(inUseRemainder, expectedRemainder);
      }
    }
  }
}

// divideWithReciprocal gives the bits and flags of operator/ in the common
// case and in the cases it hands to the general division (zeros,
// subnormals, infinities, NaNs, overflow and underflow).
TEST(ExtendedRealDivision, WithReciprocalMatchesTheDivisionOperator) {
  std::mt19937_64 random(29);
  const ExtendedReal specials[] = {
      ExtendedReal(), ExtendedReal().negated(), kMinSubnormal, kMinNormal, kMaxFinite,
      kOne,           ExtendedReal::infinity(), kQuietNaN};
  // Random values of either sign with bit 63 set, over every exponent field
  // but 0 (where bit 63 set is no encoding).
  const auto randomOperand = [&random] {
    const auto signExponent = static_cast<std::uint16_t>(random() % 0x10000u);
    // Or-ing in 1 turns field 0 into field 1 and leaves the sign alone. Field 0x7FFF remains
    // possible, so random NaNs can come up too.
    return x((signExponent & ExtendedReal::kExponentMask) == 0 ? signExponent | 1 : signExponent,
             random() | kOne.significand());
  };
  for (int i = 0; i < 200000; ++i) {
    const ExtendedReal a = i < 64 ? specials[i % 8] : randomOperand();
    const ExtendedReal b = i < 64 ? specials[i / 8] : randomOperand();
    // Zeros and subnormals have bit 63 clear, so as divisors they have no normalised reciprocal;
    // they still occur as dividends. Infinities and NaNs have the bit set and stay in as divisors.
    if (!b.isZero() && !b.isSubnormal()) {
      clearArithmeticFlags();
      const ExtendedReal expected = a / b;
      const std::uint8_t expectedFlags = arithmeticFlags();
      // The flags of operator/ are saved and then cleared, or they would stick and hide a flag
      // that the second division fails to raise.
      clearArithmeticFlags();
      const ExtendedReal quotient =
          divideWithReciprocal(a, b, detail::reciprocalOfNormalised(b.significand()));
      ASSERT_EQ(hex(quotient), hex(expected)) << hex(a) << " / " << hex(b);
      ASSERT_EQ(arithmeticFlags(), expectedFlags) << hex(a) << " / " << hex(b);
    }
  }
  clearArithmeticFlags();
}

}  // namespace
}  // namespace numtext
