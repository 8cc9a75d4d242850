// Prints the definition of kTabulatedPowersOfTen as scale_by_power_of_ten.cpp
// holds it: each power 10^0 .. 10^kTabulatedPowerLimit built step by step by
// the product's own detail::stepwisePowerOfTen, with the flags that building
// raises. Exits with status 1 if building a power raises anything but
// kInexact (the table has no room for it).
//
//   print_power_table > table.txt

#include <cstdint>
#include <cstdio>

#include "numtext/extended_real.h"
#include "scale_by_power_of_ten.h"

int main() {
  using numtext::ArithmeticFlags;
  std::printf(
      "constexpr std::array<TabulatedPowerOfTen, kTabulatedPowerLimit + 1> kTabulatedPowersOfTen "
      "= {{\n");
  for (unsigned m = 0; m <= static_cast<unsigned>(numtext::kTabulatedPowerLimit); ++m) {
    numtext::clearArithmeticFlags();
    const numtext::ExtendedReal power = numtext::detail::stepwisePowerOfTen(m);
    const std::uint8_t flags = numtext::arithmeticFlags();
    if ((flags & ~ArithmeticFlags::kInexact) != 0) {
      std::fprintf(stderr, "10^%u raises flags %02X\n", m, static_cast<unsigned>(flags));
      return 1;
    }
    char entry[64];
    std::snprintf(entry, sizeof entry, "{0x%016llXu, 0x%04X, %s},",
                  static_cast<unsigned long long>(power.significand()),
                  static_cast<unsigned>(power.signExponent()), flags != 0 ? "kRounded" : "kExact");
    // The comments line up one column after the longest entry (a kRounded one).
    std::printf("    %-40s  // 10^%u\n", entry, m);
  }
  std::printf("}};\n");
  return 0;
}
