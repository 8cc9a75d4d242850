#include "numtext/conversion_mode.h"

#include "numtext/extended_real.h"

namespace numtext {

ConversionMode::ConversionMode() noexcept : savedFlags_(arithmeticFlags()) {
  clearArithmeticFlags();
}

ConversionMode::~ConversionMode() {
  clearArithmeticFlags();
  setArithmeticFlags(savedFlags_);
}

}  // namespace numtext
