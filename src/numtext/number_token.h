#pragma once

// The scan of a number token: one pass over its bytes against the number
// grammar, into a small description that the value arithmetic
// (number_value.h) and the few-digit test (short_decimal_of_token.h) take.
// Defined here, inline, so that readNumber runs it without a call.

#include <array>
#include <cstddef>
#include <cstdint>

#include "numtext/byte_lanes.h"
#include "precondition/precondition.h"

namespace numtext {

inline constexpr std::size_t kMaxNumberTokenLength = 64;  // token bytes kept by readNumber
inline constexpr std::int32_t kExponentLimit = 4999;      // |written exponent| < 4999

// Every integer of up to 19 decimal digits is below 10^19 < 2^64, so the
// digits of a mantissa of at most 19 digits form an exact 64-bit integer.
inline constexpr std::size_t kExactDigitCount = 19;

// A token that follows the number grammar, taken apart.
//
// The counts are exact for a scan of any length: readNumber scans in place
// over all the bytes its reader holds, so a run of digits may be as long as
// those bytes, and a count of a byte's width would wrap.
//
// Invariants (as scanNumber leaves it for a number of at most 64 bytes, the
// only descriptions that the value arithmetic and the few-digit test take):
// digitCount <= 64; fractionDigits <= 63 and fractionDigits <= digitCount;
// -4998 <= writtenExponent <= 4998. With digitCount <= kExactDigitCount,
// exactDigits is the integer that the digits form, read without the point;
// with more digits (manyDigits), exactDigits is unspecified and the digits
// are read again from mantissa[0 .. mantissaLength - 1], the digits and the
// point as they stand in the token (the token must outlive the
// description).
//
// The members have no initializers: scanNumber sets every one of them on
// each way that gives a number, so that the description it fills in place
// costs no stores beforehand; NumberToken{} is the all-zero description.
struct NumberToken {
  bool negative;                 // the token starts with "-"
  bool manyDigits;               // digitCount > kExactDigitCount
  std::size_t digitCount;        // digits before and after the point, in order
  std::size_t mantissaLength;    // digitCount, plus 1 with a point
  std::size_t fractionDigits;    // how many of the digits follow the point
  std::int32_t writtenExponent;  // the value after "E"/"e"; 0 without an exponent
  std::uint64_t exactDigits;     // the digits as an integer, without manyDigits
  const std::uint8_t* mantissa;  // the first digit or point of the token
};

// The scale of a number's digits: its written exponent less its fraction
// digits. Domain: the NumberToken invariants, under which it lies within
// -5061..4998, well inside the 16-bit range.
constexpr std::int16_t tokenScale(const NumberToken& token) noexcept {
  CONVERTER_PRECONDITION(token.fractionDigits < kMaxNumberTokenLength &&
                         token.writtenExponent > -kExponentLimit &&
                         token.writtenExponent < kExponentLimit);
  return static_cast<std::int16_t>(token.writtenExponent -
                                   static_cast<std::int32_t>(token.fractionDigits));
}

namespace detail {

// The value 0..15 of a hexadecimal digit, or -1 for any other byte.
constexpr int hexadecimalDigitValue(std::uint8_t c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// kSignSteps[b] is 1 for "+", -1 for "-" and 0 for every other byte b: a
// sign's length is its lowest bit, and its negation mask (all ones for "-")
// its value shifted right arithmetically. One load instead of two tests,
// without a branch on the random sign.
inline constexpr std::array<std::int8_t, 256> kSignSteps = [] {
  std::array<std::int8_t, 256> steps{};
  steps['+'] = 1;
  steps['-'] = -1;
  return steps;
}();

// A "$" exponent fails when a shift by four bits would push a set bit out of
// the 32 bits, that is when one of the top four bits is already set.
inline constexpr std::uint32_t kHexadecimalTopNibble = 0xF0000000u;

// kTenPowers[i] = 10^i, i = 0 to 18: among them the scale 10^r
// of the r digits (1 to 8) that one word of digits adds.
inline constexpr std::array<std::uint64_t, 19> kTenPowers = [] {
  std::array<std::uint64_t, 19> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// Consumes the run of decimal digits from text[i] on, eight bytes at a time,
// and returns the index behind it. Each digit is counted in count; while
// count stays within kExactDigitCount the digits are also appended to the
// integer exact (then below 10^19 < 2^64). Domain: a byte other than a digit
// follows the run, and the eight bytes from each index up to it are
// readable.
inline std::size_t takeDigits(const std::uint8_t* text, std::size_t i, std::uint64_t& exact,
                              std::size_t& count) noexcept {
  for (;;) {
    const std::uint64_t word = loadLanes(text + i);
    const int run = leadingDigitLanes(word);
    if (run == 0) return i;
    const auto digits = static_cast<std::size_t>(run);
    count += digits;
    if (count <= kExactDigitCount) {
      exact = exact * kTenPowers[digits] + digitRunValue(word, run);
    }
    i += digits;
    if (run < 8) return i;
  }
}

// value negated modulo 2^32 when negateMask is all ones, else value itself
// (negateMask 0), read as a 32-bit two's-complement integer (a modular
// conversion): (p ^ ~0) - ~0 = ~p + 1 = -p, and (p ^ 0) - 0 = p, without a
// branch on a random sign.
constexpr std::int32_t signedExponent(std::uint32_t value, std::uint32_t negateMask) noexcept {
  return static_cast<std::int32_t>((value ^ negateMask) - negateMask);
}

// The end and value of an exponent's digits, as scanLongExponent finds them.
struct ExponentScan {
  std::size_t stop;       // the index behind the digits, or 0 when they fail
  std::int32_t exponent;  // the exponent, when stop is not 0
};

// The exponent whose digits (decimal, or "$" and hexadecimal) start at
// text[i], negated when negateMask is all ones (else 0), by the limits of
// scanNumber: its stop is 0 when the digits are missing or break a limit.
// Domain: scanNumber's. For the rare forms that scanNumber's lane tests
// leave (four digits and more, "$", no digit): out of line, so that
// the common path keeps its registers.
[[gnu::noinline]] inline ExponentScan scanLongExponent(const std::uint8_t* text, std::size_t i,
                                                       std::uint32_t negateMask) noexcept {
  const std::size_t digitsStart = i + (text[i] == '$' ? 1 : 0);
  std::uint32_t pattern = 0;
  if (digitsStart == i) {
    // Every value from kExponentLimit up fails, those from 2^31 up included:
    // the value is held at kExponentLimit once it gets there, so that it
    // stays below 2^32.
    constexpr auto kLimit = static_cast<std::uint32_t>(kExponentLimit);
    for (;; ++i) {
      const auto d = static_cast<std::uint32_t>(text[i] - '0');
      if (d > 9) break;
      pattern = (pattern < kLimit ? pattern : kLimit) * 10 + d;
    }
    if (i == digitsStart || pattern >= kLimit) return {0, 0};
  } else {
    for (i = digitsStart;; ++i) {
      const int h = hexadecimalDigitValue(text[i]);
      if (h < 0) break;
      if ((pattern & kHexadecimalTopNibble) != 0) return {0, 0};
      pattern = (pattern << 4) | static_cast<std::uint32_t>(h);
    }
    if (i == digitsStart) return {0, 0};
  }
  const std::int32_t exponent = signedExponent(pattern, negateMask);
  if (exponent <= -kExponentLimit || exponent >= kExponentLimit) return {0, 0};
  return {i, exponent};
}

}  // namespace detail

// The bytes behind the end of the text that scanNumber may load: it reads
// eight bytes at a time, the last load starting at the byte that stops it.
inline constexpr std::size_t kNumberScanSlack = 8;

// Scans the number at the start of text against the number grammar
//   [+|-] digits [. digits] [(E|e) [+|-] (digits | $ hexdigits)]
// with at least one byte among the integer digits, the point and the
// fraction digits, up to the first byte that the piece in hand cannot take.
// A decimal exponent fails once its value reaches 2^31; a "$" exponent is a
// 32-bit two's-complement pattern and fails when a set bit would be shifted
// out of the 32 bits. After the optional negation (modulo 2^32) the exponent
// must lie in -4998..4998.
// Returns the index of the byte that stopped the scan, with out filled in:
// the text up to there is a number, and it is a whole token exactly when
// that byte ends the token (the caller's test). Returns 0 when the bytes up
// to there break the grammar (a number takes one byte at least); out is
// then unspecified. Domain: a byte up to 20h (which no piece takes) follows
// text[0] at any distance, and kNumberScanSlack bytes from it on are
// readable; the counts of out are exact however far it stands.
// One pass over the bytes, in integer operations only: touches neither the
// arithmetic flags nor any other state. Always inlined, so that the
// description stays in registers for the caller's tests and arithmetic: a
// call would hand it over through memory.
[[gnu::always_inline]] inline std::size_t scanNumber(const std::uint8_t* text,
                                                     NumberToken& out) noexcept {
  // Sign, only as the first byte. Signs are random in a listing, so this is
  // done without branches, as the roundings, the exponent mark and the
  // exponent sign are: a branch on a random sign is mispredicted half the
  // time.
  out.negative = text[0] == '-';
  std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const std::size_t mantissaStart = i;

  // Integer digits, point, fraction digits.
  std::uint64_t exact = 0;
  std::size_t count = 0;
  std::size_t fractionDigits = 0;
  // text[i + 1] is readable: text[i] is at most the stopping byte.
  if (text[i + 1] == '.' && static_cast<std::uint8_t>(text[i] - '0') <= 9) {
    // One digit before the point, as scientific notation writes it (and the
    // cells of a table). Put in the point's lane, it leads a run of up to
    // eight digits with the fraction digits behind the point: one word step
    // when at most seven fraction digits follow. More go by whole words from
    // the point on, behind that digit taken alone.
    const std::uint64_t word = withLowestLane(loadLanes(text + i + 1), text[i]);
    const int run = leadingDigitLanes(word);
    if (run < 8) [[likely]] {
      count = static_cast<std::size_t>(run);
      exact = digitRunValue(word, run);
      i += 1 + count;
    } else {
      exact = static_cast<std::uint8_t>(text[i] - '0');
      count = 1;
      i = detail::takeDigits(text, i + 2, exact, count);
    }
    fractionDigits = count - 1;
  } else {
    // A run of one to four digits, as most integers are, by one step of its
    // own in 32 bits; a longer run, or none, by the word loop.
    const std::uint64_t word = loadLanes(text + i);
    const int run = leadingDigitLanes(word);
    if (static_cast<unsigned>(run - 1) < 4) {
      count = static_cast<std::size_t>(run);
      exact = shortDigitRunValue(word, run);
      i += count;
    } else {
      i = detail::takeDigits(text, i, exact, count);
      // Only here can the mantissa be empty: the other ways took a digit.
      if (i == mantissaStart && text[i] != '.') return 0;  // no digit and no point
    }
    if (text[i] == '.') {
      const std::size_t integerDigits = count;
      i = detail::takeDigits(text, i + 1, exact, count);
      fractionDigits = count - integerDigits;
    }
  }
  out.mantissa = text + mantissaStart;
  out.mantissaLength = i - mantissaStart;
  out.digitCount = count;
  out.manyDigits = count > kExactDigitCount;
  out.exactDigits = exact;
  out.fractionDigits = fractionDigits;
  out.writtenExponent = 0;

  // Exponent: "E" (45h) and "e" (65h) are the only bytes that give 65h with
  // bit 5 set.
  if ((text[i] | 0x20) != 'e') return i;
  ++i;
  // The exponent's sign is random in a listing: taken without branches, as
  // the mantissa's sign above.
  const std::int32_t exponentSign = detail::kSignSteps[text[i]];
  i += static_cast<std::size_t>(exponentSign & 1);
  // All ones when the sign was "-" (signedExponent's negation), else 0.
  const auto negateMask = static_cast<std::uint32_t>(exponentSign >> 31);
  // One to three digits, as the exponents of a listing have: told apart by
  // one word of lanes, with no limit to hold and no range to test. A listing
  // writes its exponents in one width, so the branches on the width follow
  // it. text[i] is at most the stopping byte, so its eight bytes are
  // readable.
  const std::uint32_t values = lowDigitValueLanes(loadLanes(text + i));
  const std::uint32_t marks = lowNonDigitMarks(values, 4);
  if ((marks & 0x808080u) == 0x800000u) {
    out.writtenExponent = detail::signedExponent(leadingTwoDigitsValue(values), negateMask);
    return i + 2;
  }
  if ((marks & 0x8080u) == 0x8000u) {
    out.writtenExponent = detail::signedExponent(values & 0xFFu, negateMask);
    return i + 1;
  }
  if (marks == 0x80000000u) {
    // Three digits: below 1000, within the limit as well.
    const std::uint32_t value = leadingTwoDigitsValue(values) * 10 + ((values >> 16) & 0xFFu);
    out.writtenExponent = detail::signedExponent(value, negateMask);
    return i + 3;
  }
  const detail::ExponentScan scanned = detail::scanLongExponent(text, i, negateMask);
  out.writtenExponent = scanned.exponent;
  return scanned.stop;
}

// Whether token[0 .. length-1] (length 1 to 64) is one number as a whole,
// with out filled in (else unspecified), where token[length] is a byte up to
// 20h and kNumberScanSlack bytes from there on are readable.
inline bool scanWholeToken(const std::uint8_t* token, std::size_t length,
                           NumberToken& out) noexcept {
  CONVERTER_PRECONDITION(length >= 1 && length <= kMaxNumberTokenLength &&
                         token[length] <= kLastSeparatorByte);
  return scanNumber(token, out) == length;
}

}  // namespace numtext
