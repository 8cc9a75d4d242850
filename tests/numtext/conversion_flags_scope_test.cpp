#include "conversion_flags_scope.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "numtext/extended_real.h"
#include "numtext_test_support.h"

namespace numtext {
namespace {

constexpr std::uint8_t kCallerFlags = ArithmeticFlags::kInexact | ArithmeticFlags::kDivideByZero;

// Raises overflow inside a conversion and leaves the scope early or at its end.
bool convertWithOverflow(bool leaveEarly) {
  ConversionFlagsScope mode;
  if (arithmeticFlags() != 0) return false;  // entering cleared the caller's flags
  const ExtendedReal huge = ExtendedReal::fromBits(0x7FFE, 0xFFFFFFFFFFFFFFFFu);
  const ExtendedReal result = huge * huge;
  if (leaveEarly) return result.isInfinite();
  return (arithmeticFlags() & ArithmeticFlags::kOverflow) != 0;
}

TEST(ConversionFlagsScope, ClearsTheFlagsOnEntryAndAgainOnEveryWayOut) {
  for (bool leaveEarly : {false, true}) {
    setArithmeticFlags(kCallerFlags);
    EXPECT_TRUE(convertWithOverflow(leaveEarly));
    EXPECT_EQ(arithmeticFlags(), 0) << leaveEarly;  // the overflow does not surface
  }
}

TEST(ConversionFlagsScope, NestedGuardsLeaveTheFlagsClear) {
  setArithmeticFlags(kCallerFlags);
  {
    ConversionFlagsScope outer;
    raiseArithmeticFlags(ArithmeticFlags::kUnderflow);
    {
      ConversionFlagsScope inner;
      EXPECT_EQ(arithmeticFlags(), 0);
      raiseArithmeticFlags(ArithmeticFlags::kInvalid);
    }
    EXPECT_EQ(arithmeticFlags(), 0);
  }
  EXPECT_EQ(arithmeticFlags(), 0);
}

}  // namespace
}  // namespace numtext
