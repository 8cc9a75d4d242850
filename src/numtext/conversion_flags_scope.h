#pragma once

#include <cstdint>

#include "numtext/extended_real.h"

namespace numtext {

// The sticky flags of a number conversion, as a scoped guard.
//
// ExtendedReal arithmetic has one mode only: every operation rounds to
// nearest with ties to even to a 64-bit significand with every exception
// masked, which is the conversion mode, so the caller's mode is never
// changed and always comes back as it was. The guard clears the sticky flags
// on entry, so that the conversion sees only what it raises itself, and
// clears them again on every way out of the scope, so that nothing raised
// inside a conversion (an overflow, say) surfaces after it.
class ConversionFlagsScope {
 public:
  ConversionFlagsScope() noexcept { clearArithmeticFlags(); }
  ~ConversionFlagsScope() { clearArithmeticFlags(); }
  ConversionFlagsScope(const ConversionFlagsScope&) = delete;
  ConversionFlagsScope& operator=(const ConversionFlagsScope&) = delete;
};

}  // namespace numtext
