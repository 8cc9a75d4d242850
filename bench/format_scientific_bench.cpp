#include <benchmark/benchmark.h>

static void placeholder(benchmark::State& state) {
  for (auto _ : state) {
  }
}
BENCHMARK(placeholder);
