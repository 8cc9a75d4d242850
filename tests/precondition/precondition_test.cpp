#include "precondition/precondition.h"

#include <gtest/gtest.h>

namespace {

// In the checked builds a precondition is evaluated once and a false one
// stops the program with its place and text; otherwise it is not evaluated.
TEST(Precondition, IsCheckedOnlyInTheCheckedBuilds) {
  int evaluations = 0;
  const auto holds = [&evaluations] {
    ++evaluations;
    return true;
  };
  CONVERTER_PRECONDITION(holds());
#if defined(CONVERTER_CHECKED)
  EXPECT_EQ(evaluations, 1);
  EXPECT_DEATH(CONVERTER_PRECONDITION(evaluations == 0),
               "precondition_test\\.cpp:[0-9]+: precondition failed: evaluations == 0");
#else
  EXPECT_EQ(evaluations, 0);
#endif
}

}  // namespace
