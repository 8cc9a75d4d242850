// The x87 peer of the throughput benchmark: the same job done the way a C
// programmer would do it with the processor's extended type and bulk I/O,
// and nothing of this project. Skips the header by its marker lines, as the
// awk and Python peers do, then reads every token's digits into an integer,
// scales it by a power of ten in long double (the x87 format where the
// benchmark runs) and rounds it to a double, and prints every value with 15
// significant digits, a decimal comma and a four-digit exponent, each
// followed by ";", ending a row with CR LF after every columnCount values.
// Its digits are those of a plain long double computation, not the tool's
// exact ones: it is a measure of speed, not of the table.
//
//   peer_x87 LISTING > TABLE
//
// Reads and writes in blocks of 128 KiB.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 17;
constexpr int kPowerLimit = 5000;

// 10^k for k = 0 to kPowerLimit - 1 in long double, by repeated products.
std::vector<long double> tenPowers() {
  std::vector<long double> powers(kPowerLimit);
  long double p = 1.0L;
  for (long double& entry : powers) {
    entry = p;
    p *= 10.0L;
  }
  return powers;
}

class Output {
 public:
  ~Output() { flush(); }
  void put(const char* text, std::size_t count) {
    if (used_ + count > kBlock) flush();
    std::memcpy(buffer_ + used_, text, count);
    used_ += count;
  }
  void flush() {
    std::fwrite(buffer_, 1, used_, stdout);
    used_ = 0;
  }

 private:
  char buffer_[kBlock];
  std::size_t used_ = 0;
};

// The value of the token text[0..length-1], 0 for a token that is no
// number.
long double tokenValue(const char* text, std::size_t length, const std::vector<long double>& ten) {
  std::size_t i = 0;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t digits = 0;
  int count = 0;
  int scale = 0;
  bool point = false;
  for (; i < length; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (count < 19) {
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        ++count;
        if (point) --scale;
      } else if (!point) {
        ++scale;
      }
    } else {
      break;
    }
  }
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponentNegative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) exponentNegative = text[i++] == '-';
    int exponent = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (exponent < kPowerLimit) exponent = exponent * 10 + (text[i] - '0');
    }
    scale += exponentNegative ? -exponent : exponent;
  }
  long double value = static_cast<long double>(digits);
  if (scale > 0)
    value *= ten[static_cast<std::size_t>(scale < kPowerLimit ? scale : kPowerLimit - 1)];
  if (scale < 0) {
    value /= ten[static_cast<std::size_t>(-scale < kPowerLimit ? -scale : kPowerLimit - 1)];
  }
  return negative ? -value : value;
}

// The 23-character cell of x and its ";" at cell[0..23].
void writeCell(double x, const std::vector<long double>& ten, char* cell) {
  cell[0] = x < 0 ? '-' : ' ';
  long double magnitude = x < 0 ? -static_cast<long double>(x) : static_cast<long double>(x);
  int exponent = 0;
  std::uint64_t digits = 0;
  if (magnitude != 0.0L) {
    // The decimal exponent by a binary search of the powers, then set
    // right by a step where the search of a reciprocal was one off.
    constexpr std::ptrdiff_t kSearched = 400;
    if (magnitude >= 1.0L) {
      exponent =
          static_cast<int>(std::upper_bound(ten.begin(), ten.begin() + kSearched, magnitude) -
                           ten.begin()) -
          1;
    } else {
      exponent = -static_cast<int>(
          std::lower_bound(ten.begin(), ten.begin() + kSearched, 1.0L / magnitude) - ten.begin());
      while (magnitude * ten[static_cast<std::size_t>(-exponent)] < 1.0L) --exponent;
      while (exponent < 0 && magnitude * ten[static_cast<std::size_t>(-exponent - 1)] >= 1.0L) {
        ++exponent;
      }
    }
    const long double scaled = exponent >= 0 ? magnitude / ten[static_cast<std::size_t>(exponent)]
                                             : magnitude * ten[static_cast<std::size_t>(-exponent)];
    digits = static_cast<std::uint64_t>(scaled * 1e14L + 0.5L);
    if (digits >= 1000000000000000u) {
      digits /= 10;
      ++exponent;
    }
  }
  for (int k = 16; k >= 3; --k) {
    cell[k] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  cell[1] = static_cast<char>('0' + digits % 10);
  cell[2] = ',';
  cell[17] = 'E';
  cell[18] = exponent < 0 ? '-' : '+';
  int e = exponent < 0 ? -exponent : exponent;
  for (int k = 22; k >= 19; --k) {
    cell[k] = static_cast<char>('0' + e % 10);
    e /= 10;
  }
  cell[23] = ';';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: peer_x87 LISTING > TABLE\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) return 1;
  std::vector<char> text;
  std::vector<char> block(kBlock);
  for (std::size_t n; (n = std::fread(block.data(), 1, kBlock, in)) > 0;) {
    text.insert(text.end(), block.data(), block.data() + n);
  }
  std::fclose(in);
  const std::vector<long double> ten = tenPowers();

  // The header: up to the line with "X ...", the column lines up to an
  // empty one (which stands for the X column), the line with "X", and one
  // more line for every four columns beyond five.
  std::size_t at = 0;
  auto nextLine = [&](std::string_view& line) {
    if (at >= text.size()) return false;
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n') ++end;
    std::size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    line = std::string_view(text.data() + at, stop - at);
    at = end + 1;
    return true;
  };
  std::string_view line;
  while (nextLine(line) && line.find("X ...") == std::string_view::npos) {
  }
  int columns = 0;
  while (nextLine(line)) {
    ++columns;
    if (line.empty()) break;
  }
  while (nextLine(line) && line.find('X') == std::string_view::npos) {
  }
  for (int limit : {5, 9, 13, 17, 21}) {
    if (columns > limit) nextLine(line);
  }

  Output out;
  int column = 0;
  char cell[24];
  while (at < text.size()) {
    while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ') ++at;
    const std::size_t start = at;
    while (at < text.size() && static_cast<unsigned char>(text[at]) > ' ') ++at;
    if (at == start) break;
    writeCell(static_cast<double>(tokenValue(text.data() + start, at - start, ten)), ten, cell);
    out.put(cell, sizeof cell);
    if (++column == columns) {
      out.put("\r\n", 2);
      column = 0;
    }
  }
  return 0;
}
