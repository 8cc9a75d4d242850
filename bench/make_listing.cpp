// Writes a deterministic listing for the throughput benchmark.
//
//   make_listing VALUES OUTPUT
//
// The listing has the header of a measurement program (six values to a row,
// so one extra line follows the header marker) and then VALUES numbers in
// lines of six: mostly 7 significant digits with exponents from -30 to 30,
// and about one in eight with 17 significant digits. The digits are written
// from random integers directly, so the listing depends on nothing but the
// fixed seed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// splitmix64: a small, well-mixed, deterministic generator.
struct Random {
  std::uint64_t state = 0x243F6A8885A308D3u;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

constexpr const char* kHeader =
    "Frequency sweep, channel A\r\n"
    "instrument: bench generator\r\n"
    "X ... columns follow\r\n"
    "frequency\r\n"
    "amplitude\r\n"
    "phase\r\n"
    "real part\r\n"
    "imaginary part\r\n"
    "\r\n"
    "values in SI units\r\n"
    "  X    f    A    phi    re    im\r\n"
    "  --   Hz   V    rad    V     V\r\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_listing VALUES OUTPUT\n", stderr);
    return 2;
  }
  const long long values = std::atoll(argv[1]);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::fputs(kHeader, out);
  Random random;
  char text[64];
  for (long long i = 0; i < values; ++i) {
    int n = 0;
    if (random.below(2) == 0) text[n++] = '-';
    const unsigned digits = random.below(8) == 0 ? 17 : 7;
    text[n++] = static_cast<char>('1' + random.below(9));
    text[n++] = '.';
    for (unsigned d = 1; d < digits; ++d) text[n++] = static_cast<char>('0' + random.below(10));
    const int exponent = static_cast<int>(random.below(61)) - 30;
    text[n++] = random.below(2) == 0 ? 'E' : 'e';
    text[n++] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    text[n++] = static_cast<char>('0' + magnitude / 10);
    text[n++] = static_cast<char>('0' + magnitude % 10);
    const bool lineEnd = i % 6 == 5 || i + 1 == values;
    if (lineEnd) {
      text[n++] = '\r';
      text[n++] = '\n';
    } else {
      text[n++] = ' ';
    }
    std::fwrite(text, 1, static_cast<std::size_t>(n), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
