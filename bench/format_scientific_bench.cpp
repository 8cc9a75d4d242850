// The cell of a value read, by formatRoundedCell as the row conversion calls
// it, on typical listing values: 7 and 17 significant digits, decimal
// exponents from -30 to 30, both signs. One iteration formats one value, so
// the time per iteration is ns per value.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "conversion_flags_scope.h"
#include "numtext/extended_real.h"
#include "numtext/format_scientific.h"
#include "scale_by_power_of_ten.h"

namespace {

// count values of the given number of significant digits: a random integer
// of that many digits, scaled to a random decimal exponent in -30..30,
// as the reading gives it, half of them negative.
std::vector<numtext::ExtendedReal> makeValues(int significantDigits, std::size_t count) {
  const numtext::ConversionFlagsScope flagsScope;
  std::mt19937_64 random(0xBE7C0000u + static_cast<unsigned>(significantDigits));
  std::uint64_t low = 1;
  for (int i = 1; i < significantDigits; ++i) low *= 10;
  std::uniform_int_distribution<std::uint64_t> mantissa(low, low * 10 - 1);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<numtext::ExtendedReal> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int power = exponent(random) - (significantDigits - 1);
    numtext::ExtendedReal x = numtext::scaleByPowerOfTen(
        numtext::ExtendedReal::fromUnsigned(mantissa(random)), static_cast<std::int16_t>(power));
    if (i % 2 == 1) x = x.negated();
    values.push_back(x);
  }
  return values;
}

// The form the row conversion uses: the text stored in place.
void formatValuesInPlace(benchmark::State& state, int significantDigits) {
  const std::vector<numtext::ExtendedReal> values = makeValues(significantDigits, 4096);
  std::size_t index = 0;
  textio::LineText text;
  for (auto _ : state) {
    numtext::formatRoundedCell(values[index], text, ',');
    benchmark::DoNotOptimize(text);
    index = (index + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void formatSevenDigitsInPlace(benchmark::State& state) {
  formatValuesInPlace(state, 7);
}
void formatSeventeenDigitsInPlace(benchmark::State& state) {
  formatValuesInPlace(state, 17);
}

}  // namespace

BENCHMARK(formatSevenDigitsInPlace);
BENCHMARK(formatSeventeenDigitsInPlace);
