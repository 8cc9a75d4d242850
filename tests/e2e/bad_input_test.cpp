// Listings that no measurement program writes: noise, NUL bytes, end marks in
// the header, enormous lines, blocks and numbers, missing or misplaced
// markers. Each run must end in a bounded time with a defined status, leave
// the listing as it was and write a well-formed table.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "converter/table_shape.h"
#include "tool_process.h"

namespace {

using namespace e2e;
using namespace std::string_literals;

std::string noise(std::size_t size, std::uint64_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    byte = static_cast<char>(seed >> 56);
  }
  return bytes;
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct BadListing {
  const char* name;
  std::string listing;
  std::size_t columns;  // the row length the table must have (0: any)
  bool emptyTable;      // whether the table must come out empty
  int status = 0;       // 3: the header scan meets the end of the listing
};

std::vector<BadListing> badListings() {
  const std::string header = "X ...\r\na\r\nb\r\n\r\nX\r\n";  // three columns
  return {
      {"binary_noise", noise(1 << 16, 1), 0, true, 3},
      {"noise_after_a_header", header + noise(1 << 16, 2), 3, false},
      // The block holds one line, "a" NUL, so two columns; NULs separate the values.
      {"nul_bytes", "X ...\0\r\na\0\r\n\r\n\0X\r\n1\0002\0\0003\r\n"s, 2, false},
      {"end_mark_in_the_header", "X ...\r\na\x1a\r\nb\r\n\r\nX\r\n1 2 3\r\n", 0, true, 3},
      {"line_of_100000_characters_in_the_header",
       std::string(100000, 'q') + "X ...\r\n" + header + "1 2 3\r\n", 3, false},
      {"line_of_100000_characters_in_the_data", header + repeated("7 ", 50000) + "\r\n", 3, false},
      {"column_block_of_40000_lines",
       "X ...\r\n" + repeated("c\r\n", 40000) + "\r\nX\r\n" + repeated("x\r\n", 5) + "1 2 3\r\n", 0,
       false},
      {"no_markers_at_all", "just some text\r\n1 2 3\r\n4 5 6\r\n", 0, true, 3},
      {"header_marker_line_last", "X ...\r\na\r\n\r\nX\r\n", 0, true},
      {"number_of_10000_digits", header + std::string(10000, '9') + " 1\r\n", 3, false},
      {"fraction_of_10000_digits", header + "0." + std::string(10000, '0') + "1 1\r\n", 3, false},
  };
}

// The case's name alone: the listing itself is bytes, some of them not text.
void PrintTo(const BadListing& bad, std::ostream* os) {
  *os << bad.name;
}

class BadInput : public EndToEnd, public ::testing::WithParamInterface<BadListing> {};

TEST_P(BadInput, EndsWithADefinedStatusAndAWellFormedTable) {
  const BadListing& bad = GetParam();
  writeFile(directory / "bad.O", bad.listing);
  const Outcome outcome = runTool(directory, {"bad"}, std::chrono::seconds(30));
  EXPECT_EQ(outcome.status, bad.status) << bad.name;
  EXPECT_EQ(outcome.standardOutput, bad.status == 0 ? "bad.CSV\r\n" : "") << bad.name;
  EXPECT_EQ(outcome.standardError, "") << bad.name;
  EXPECT_EQ(readFile(directory / "bad.O"), bad.listing) << bad.name;
  const std::string table = readFile(directory / "bad.CSV");
  EXPECT_TRUE(converter::isWellFormedTable(table, bad.columns)) << bad.name;
  if (bad.emptyTable) {
    EXPECT_EQ(table, "") << bad.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Listings, BadInput, ::testing::ValuesIn(badListings()),
                         [](const ::testing::TestParamInfo<BadListing>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(EndToEnd, AColumnBlockBeyond32767LinesGivesRowsOf32767Cells) {
  writeFile(directory / "wide.O", "X ...\r\n" + repeated("c\r\n", 40000) + "\r\nX\r\n" +
                                      repeated("x\r\n", 5) + repeated("1 ", 32768) + "\r\n");
  const Outcome outcome = runTool(directory, {"wide"}, std::chrono::seconds(30));
  EXPECT_EQ(outcome.status, 0);
  const std::string table = readFile(directory / "wide.CSV");
  EXPECT_EQ(table.size(), 32767u * 24 + 2 + 24);
  EXPECT_TRUE(converter::isWellFormedTable(table, 32767));
}

}  // namespace
