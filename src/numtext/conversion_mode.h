#pragma once

#include <cstdint>

#include "numtext/extended_real.h"

namespace numtext {

// The floating-point mode of a number conversion, as a scoped guard.
//
// ExtendedReal arithmetic always rounds to nearest with ties to even to a
// 64-bit significand with every exception masked, which is the conversion
// mode; what a conversion must keep from its caller is the sticky flag
// state. Entering saves the caller's flags and clears them; leaving, on
// every way out of the scope, clears them again and restores the caller's.
class ConversionMode {
 public:
  ConversionMode() noexcept : savedFlags_(arithmeticFlags()) { clearArithmeticFlags(); }
  // Clearing and then restoring leaves exactly the caller's flags.
  ~ConversionMode() { setArithmeticFlags(savedFlags_); }
  ConversionMode(const ConversionMode&) = delete;
  ConversionMode& operator=(const ConversionMode&) = delete;

 private:
  std::uint8_t savedFlags_;
};

}  // namespace numtext
