// The row conversion without system calls: convertRows over a data section
// held in memory, written to a platform that takes every byte and keeps
// none, directly or through the block layer; and the writer alone, placing
// cells as convertRows does. One item is one value (one cell), so the time
// per item is ns per value.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "convert_rows.h"
#include "converter_state.h"
#include "memory_platform.h"
#include "textio/block_platform.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/platform.h"
#include "textio/text_writer.h"

namespace {

using bench::MemoryPlatform;

constexpr std::size_t kValueCount = 60000;
constexpr std::int16_t kColumnCount = 6;

// The data section of bench/make_listing: lines of six values, mostly 7
// significant digits with exponents -30..30, one in eight with 17 digits.
std::string makeData() {
  std::uint64_t state = 0x243F6A8885A308D3u;
  auto below = [&state](unsigned n) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return static_cast<unsigned>((z ^ (z >> 31)) % n);
  };
  std::string data;
  for (std::size_t i = 0; i < kValueCount; ++i) {
    if (below(2) == 0) data += '-';
    const unsigned digits = below(8) == 0 ? 17 : 7;
    data += static_cast<char>('1' + below(9));
    data += '.';
    for (unsigned d = 1; d < digits; ++d) data += static_cast<char>('0' + below(10));
    const int exponent = static_cast<int>(below(61)) - 30;
    data += below(2) == 0 ? 'E' : 'e';
    data += exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    data += static_cast<char>('0' + magnitude / 10);
    data += static_cast<char>('0' + magnitude % 10);
    data += i % 6 == 5 ? "\r\n" : " ";
  }
  return data;
}

// convertRows over and over on the data section read and written through
// platform, one item a value.
void convertRowsOn(benchmark::State& state, textio::Platform& platform) {
  converter::ConverterState run(platform);
  run.columnCount = kColumnCount;
  for (auto _ : state) {
    run.input.open(textio::LineText("listing.O"));
    run.output.create(textio::LineText("listing.CSV"));
    benchmark::DoNotOptimize(converter::convertRows(run));
    run.output.close();
    run.input.close();
    textio::ioResult();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValueCount));
}

void convertRowsInMemory(benchmark::State& state) {
  const std::string data = makeData();
  MemoryPlatform platform(data);
  convertRowsOn(state, platform);
}

// convertRowsInMemory with the block layer between the run and the memory,
// as in the tool: the reader reads the listing's blocks in place and the
// writer builds its write-outs in the table's block.
void convertRowsThroughBlocks(benchmark::State& state) {
  const std::string data = makeData();
  MemoryPlatform memory(data);
  // Two blocks of 128 KiB: on the heap, not on the stack.
  const auto blocks = std::make_unique<textio::BlockPlatform>(memory);
  convertRowsOn(state, *blocks);
}

// Writes the same cell over and over, `kColumnCount` to a line, through
// `writeCell(writer, cell)`.
template <typename WriteCell>
void writeCellsWith(benchmark::State& state, WriteCell writeCell) {
  const std::string data;
  MemoryPlatform platform(data);
  textio::TextWriter writer(platform);
  writer.create(textio::LineText("listing.CSV"));
  const textio::LineText cell(" 1,23456789000000E+0005");
  std::int16_t column = 1;
  for (auto _ : state) {
    writeCell(writer, cell);
    if (column == kColumnCount) {
      writer.endLine();
      column = 1;
    } else {
      ++column;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void writeCells(benchmark::State& state) {
  writeCellsWith(state, [](textio::TextWriter& writer, const textio::LineText& cell) {
    writer.writeText(cell);
    writer.writeChar(';');
  });
}

// The cell and its terminator in one operation, from a text (convertRows
// formats each cell where the writer places it instead).
void writeCellsTogether(benchmark::State& state) {
  writeCellsWith(state, [](textio::TextWriter& writer, const textio::LineText& cell) {
    writer.writeTextThenChar(cell, ';');
  });
}

}  // namespace

BENCHMARK(convertRowsInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(convertRowsThroughBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(writeCells);
BENCHMARK(writeCellsTogether);
