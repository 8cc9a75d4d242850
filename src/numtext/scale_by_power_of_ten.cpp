/*
 * Scales by powers of ten outside the inline path's table: one step of 10^4096 if needed, then one
 * multiplication or division by a looked-up or built power.
 */
#include "scale_by_power_of_ten.h"

#include <cstddef>
#include <cstdint>

#include "precondition/precondition.h"

namespace numtext {

ExtendedReal detail::stepwisePowerOfTen(unsigned magnitude) noexcept {
  CONVERTER_PRECONDITION(magnitude <= 4096);
  ExtendedReal power = ExtendedReal::fromInteger(kSmallPowersOfTen[magnitude % 8]);
  magnitude /= 8;
  // For magnitude 357 the start is 10^5 and 44 = 101100b picks k = 2, 3 and 5: 5 + 32 + 64 + 256 =
  // 357. At 4096, k ends at 9, the last table index.
  for (std::size_t k = 0; magnitude != 0; ++k, magnitude /= 2) {
    if ((magnitude & 1) != 0) power = power * kLargePowersOfTen[k];
  }
  return power;
}

ExtendedReal detail::scaleByPowerOfTenGeneral(ExtendedReal x, std::int16_t n) noexcept {
  CONVERTER_PRECONDITION(n >= -kMaxPowerOfTenScale && n <= kMaxPowerOfTenScale);
  constexpr int kLargestStep = 4096;  // the power of kLargePowersOfTen[9] is 8 * 2^9
  int scale = n;
  // One step is enough: n = 8192 leaves 4096, still within stepwisePowerOfTen's domain.
  if (scale > kLargestStep) {
    x = x * kLargePowersOfTen[9];
    scale -= kLargestStep;
  } else if (scale < -kLargestStep) {
    x = x / kLargePowersOfTen[9];
    scale += kLargestStep;
  }
  if (scale == 0) return x;
  const unsigned magnitude = static_cast<unsigned>(scale < 0 ? -scale : scale);
  ExtendedReal power;
  // A step can bring the rest back into the table: n = -4100 leaves -4.
  if (magnitude <= kTabulatedPowerLimit) {
    const TabulatedPowerOfTen& entry = kTabulatedPowersOfTen[magnitude];
    power = ExtendedReal::fromBits(entry.signExponent, entry.significand);
    // The look-up does no arithmetic, so the inexactness of building the power must be raised by
    // hand.
    raiseArithmeticFlags(entry.flags);
    if (scale < 0) return divideWithReciprocal(x, power, kTabulatedReciprocals[magnitude]);
  } else {
    power = stepwisePowerOfTen(magnitude);
  }
  return scale > 0 ? x * power : x / power;
}

}  // namespace numtext
