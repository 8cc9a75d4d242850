// Micro-benchmarks of the ExtendedReal operations on the per-value path.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "numtext/extended_real.h"
#include "scale_by_power_of_ten.h"

namespace {

using numtext::ExtendedReal;

// A few operands of ordinary magnitude with full significands, cycled so
// that no result is a compile-time constant.
const std::array<ExtendedReal, 4> kOperands = {
    ExtendedReal::fromBits(0x3FFF, 0xC90FDAA22168C235u),  // about 1.57
    ExtendedReal::fromBits(0x4005, 0xADF85458A2BB4A9Bu),  // about 86.9
    ExtendedReal::fromBits(0x3FFA, 0xB504F333F9DE6485u),  // about 0.0221
    ExtendedReal::fromBits(0x4033, 0xFFFFFFFFFFFFF800u),  // about 9.0e15
};

// The mask wraps the index over the four operands, so the pairs are neighbours: 0 with 1, 1 with
// 2, 2 with 3, then 3 with 0. It stands in for a modulo only while the array length is a power of
// two.
void multiply(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kOperands[i & 3] * kOperands[(i + 1) & 3]);
    ++i;
  }
}
BENCHMARK(multiply);

void divide(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kOperands[i & 3] / kOperands[(i + 1) & 3]);
    ++i;
  }
}
BENCHMARK(divide);

// All operands are positive, so nothing cancels. The exponents of the pairs differ by 6, 11, 57
// and 52, which covers both short and long alignment shifts of the 64-bit significand.
void add(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kOperands[i & 3] + kOperands[(i + 1) & 3]);
    ++i;
  }
}
BENCHMARK(add);

void scale(benchmark::State& state) {
  const auto n = static_cast<std::int16_t>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(numtext::scaleByPowerOfTen(kOperands[i & 3], n));
    ++i;
  }
}
// Each Arg is a separate run and reaches the function as state.range(0). The values must fit the
// int16_t cast. At 300 the largest operand gives about 9.0e315, beyond a double but within the
// extended range.
BENCHMARK(scale)->Arg(17)->Arg(-20)->Arg(300)->Arg(-300);

void toDouble(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kOperands[i & 3].toDouble());
    ++i;
  }
}
BENCHMARK(toDouble);

void fromDouble(benchmark::State& state) {
  const std::array<double, 4> values = {1.5707963267948966, 86.9, 0.0221, 9.0e15};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExtendedReal::fromDouble(values[i & 3]));
    ++i;
  }
}
BENCHMARK(fromDouble);

}  // namespace
