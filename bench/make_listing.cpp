// Writes a deterministic listing for the throughput benchmark and for the
// instruction counts per value.
//
//   make_listing VALUES OUTPUT [KIND]
//
// The listing has the header of a measurement program (six values to a row,
// so one extra line follows the header marker) and then VALUES numbers in
// lines of six, of one KIND:
//
//   mix       (the default) mostly 7 significant digits with exponents from
//             -30 to 30, and about one in eight with 17 significant digits
//   digits17  17 significant digits, exponents from -30 to 30
//   int3      integers of 1 to 3 digits, such as 7, -42 or 905
//   short     short decimals of 2 to 5 significant digits with an exponent
//             from -9 to 9, such as 1.5E-3 or -2.718e+0
//
// The digits are written from random integers directly, so the listing
// depends on nothing but the fixed seed and the kind; the mix's listing is
// the one this program has always written.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The exponents of the mix and digits17 run from -30 to 30, those of short
// from -9 to 9.
constexpr int kWideExponent = 30;
constexpr int kShortExponent = 9;

enum class Kind { kMix, kDigits17, kInt3, kShort };

struct KindName {
  const char* name;
  Kind kind;
};
constexpr KindName kKinds[] = {{"mix", Kind::kMix},
                               {"digits17", Kind::kDigits17},
                               {"int3", Kind::kInt3},
                               {"short", Kind::kShort}};

// A mantissa of `digits` significant digits, "d.ddd", then "E" or "e" and
// an exponent from -maxExponent to maxExponent with its sign, in two digits
// when maxExponent has two (the mix and digits17), else in one (short).
int writeDecimal(Random& random, unsigned digits, int maxExponent, char* text, int n) {
  text[n++] = static_cast<char>('1' + random.below(9));
  text[n++] = '.';
  for (unsigned d = 1; d < digits; ++d) text[n++] = static_cast<char>('0' + random.below(10));
  const int exponent =
      static_cast<int>(random.below(2 * static_cast<unsigned>(maxExponent) + 1)) - maxExponent;
  text[n++] = random.below(2) == 0 ? 'E' : 'e';
  text[n++] = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (maxExponent >= 10) text[n++] = static_cast<char>('0' + magnitude / 10);
  text[n++] = static_cast<char>('0' + magnitude % 10);
  return n;
}

// One value's token, without its separator, at text + n; returns the new end.
int writeValue(Kind kind, Random& random, char* text, int n) {
  if (random.below(2) == 0) text[n++] = '-';
  switch (kind) {
    case Kind::kMix:
      return writeDecimal(random, random.below(8) == 0 ? 17 : 7, kWideExponent, text, n);
    case Kind::kDigits17:
      return writeDecimal(random, 17, kWideExponent, text, n);
    case Kind::kInt3: {
      const unsigned digits = 1 + random.below(3);
      text[n++] = static_cast<char>((digits == 1 ? '0' : '1') + random.below(digits == 1 ? 10 : 9));
      for (unsigned d = 1; d < digits; ++d) text[n++] = static_cast<char>('0' + random.below(10));
      return n;
    }
    case Kind::kShort:
      return writeDecimal(random, 2 + random.below(4), kShortExponent, text, n);
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const KindName* kind = &kKinds[0];
  if (argc == 4) {
    kind = nullptr;
    for (const KindName& k : kKinds) {
      if (std::strcmp(argv[3], k.name) == 0) kind = &k;
    }
  }
  if ((argc != 3 && argc != 4) || kind == nullptr) {
    std::fputs("usage: make_listing VALUES OUTPUT [mix|digits17|int3|short]\n", stderr);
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
    int n = writeValue(kind->kind, random, text, 0);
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
