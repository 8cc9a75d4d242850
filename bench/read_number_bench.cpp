// Time per token of readNumber on listing-like text, read through a
// TextReader from an in-memory file, and of parseNumberToken on its own.
// The "per_token" counter is the figure to watch.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "memory_platform.h"
#include "numtext/extended_real.h"
#include "numtext/read_number.h"
#include "numtext_test_support.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/platform.h"
#include "textio/text_reader.h"

namespace {

using bench::MemoryPlatform;

enum class TokenShape : int {
  kMixed = 0,      // 7 to 17 significant digits, with and without exponents, some negative
  kCellText = 1,   // the fixed 23-byte scientific form: -1.23456789012345E+0001
  kShortPlain = 2  // 7 significant digits, no exponent: 123.4567
};

// Appends one token of the given shape, digit by digit from the generator.
void appendToken(std::string& text, TokenShape shape, std::mt19937_64& random) {
  auto digit = [&](char lowest = '0') {
    return static_cast<char>(lowest +
                             static_cast<char>(random() % static_cast<unsigned>('9' - lowest + 1)));
  };
  if (shape == TokenShape::kCellText) {
    if (random() % 2 != 0) text += '-';
    text += digit('1');
    text += '.';
    for (int i = 0; i < 14; ++i) text += digit();
    text += 'E';
    text += (random() % 2 != 0) ? '-' : '+';
    text += "00";  // exponents -19 to +19, as in a typical listing
    text += static_cast<char>('0' + random() % 2);
    text += digit();
    text += digit();
    return;
  }
  const int significant =
      shape == TokenShape::kShortPlain ? 7 : 7 + static_cast<int>(random() % 11);
  const bool negative = random() % 3 == 0;
  const bool withExponent = shape == TokenShape::kMixed && random() % 2 == 0;
  if (negative) text += '-';
  const int integerDigits = 1 + static_cast<int>(random() % 4);
  text += digit('1');
  for (int i = 1; i < significant; ++i) {
    if (i == integerDigits) text += '.';
    text += digit();
  }
  if (withExponent) {
    text += (random() % 2 != 0) ? 'E' : 'e';
    if (random() % 2 != 0) text += '-';
    text += digit('1');
    if (random() % 2 != 0) text += digit();
  }
}

constexpr int kTokensPerListing = 4096;

// A listing of kTokensPerListing tokens, five to a line, blank-separated.
std::string makeListing(TokenShape shape, std::vector<std::size_t>* tokenEnds = nullptr) {
  std::mt19937_64 random(12345);
  std::string text;
  for (int i = 0; i < kTokensPerListing; ++i) {
    text += (i % 5 == 0) ? "\r\n " : "  ";
    appendToken(text, shape, random);
    if (tokenEnds != nullptr) tokenEnds->push_back(text.size());
  }
  text += "\r\n";
  return text;
}

void setTokenCounter(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kTokensPerListing);
  // Seconds per token, printed with an SI prefix ("45.2ns").
  state.counters["per_token"] = benchmark::Counter(
      static_cast<double>(kTokensPerListing),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void readNumberListing(benchmark::State& state) {
  const auto shape = static_cast<TokenShape>(state.range(0));
  const std::string listing = makeListing(shape);
  MemoryPlatform platform(listing);
  textio::TextReader reader(platform);
  const textio::LineText name("listing.O");
  for (auto _ : state) {
    reader.open(name);
    for (int i = 0; i < kTokensPerListing; ++i) {
      const numtext::NumberRead read = numtext::readNumber(reader);
      benchmark::DoNotOptimize(read);
    }
    if (textio::ioResult() != 0) {
      state.SkipWithError("a token failed");
      break;
    }
  }
  setTokenCounter(state);
}
BENCHMARK(readNumberListing)->ArgName("shape")->Arg(0)->Arg(1)->Arg(2);

// The same tokens without the reader: grammar and arithmetic only.
void parseNumberTokenOnly(benchmark::State& state) {
  const auto shape = static_cast<TokenShape>(state.range(0));
  std::vector<std::size_t> ends;
  const std::string listing = makeListing(shape, &ends);
  std::vector<std::size_t> starts;
  for (std::size_t end : ends) {
    std::size_t start = end;
    while (start > 0 && listing[start - 1] > ' ') --start;
    starts.push_back(start);
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(listing.data());
  for (auto _ : state) {
    for (std::size_t i = 0; i < ends.size(); ++i) {
      numtext::ExtendedReal value;
      const bool ok = numtext::parseNumberToken(bytes + starts[i], ends[i] - starts[i], value);
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(value);
    }
  }
  setTokenCounter(state);
}
BENCHMARK(parseNumberTokenOnly)->ArgName("shape")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
