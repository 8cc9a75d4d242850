#include "numtext/parse_number_token.h"

#include <bit>
#include <cstring>

#include "numtext/conversion_mode.h"
#include "numtext/number_token.h"
#include "numtext/scale_by_power_of_ten.h"

namespace numtext {

namespace {

constexpr bool isDecimalDigit(std::uint8_t c) noexcept {
  return c >= '0' && c <= '9';
}

// The value 0..15 of a hexadecimal digit, or -1 for any other byte.
constexpr int hexadecimalDigitValue(std::uint8_t c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A decimal exponent fails as soon as its value reaches 2^31.
constexpr std::uint64_t kDecimalExponentBound = std::uint64_t{1} << 31;
// A "$" exponent fails when a shift by four bits would push a set bit out of
// the 32 bits, that is when one of the top four bits is already set.
constexpr std::uint32_t kHexadecimalTopNibble = 0xF0000000u;

// acc * 10 + d stays below 2^64 exactly when acc < kFastLimit, or
// acc == kFastLimit and d <= kFastLimitLastDigit:
// 2^64 - 1 = 18446744073709551615 = 1844674407370955161 * 10 + 5.
constexpr std::uint64_t kFastLimit = 1844674407370955161u;
constexpr std::uint8_t kFastLimitLastDigit = 5;

// Every integer of up to 19 decimal digits is below 10^19 < 2^64.
constexpr std::size_t kExactDigitCount = 19;

// The value of eight digit values d0..d7 (d0 the most significant) held in
// the bytes of word from the lowest up, as on a little-endian load. Each step
// joins neighbouring lanes, the upper-significance one times its weight:
// bytes to 2-digit pairs (10 * 256 + 1), pairs to 4-digit groups
// (100 * 2^16 + 1), groups to the 8-digit value (10000 * 2^32 + 1). No lane
// overflows (99 < 2^8, 9999 < 2^16, 99999999 < 2^32), and the masks drop the
// lanes that mixed the wrong neighbours.
constexpr std::uint64_t eightDigitsValue(std::uint64_t word) noexcept {
  word = ((word * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFu;
  word = ((word * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFu;
  return (word * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

std::uint64_t loadEightBytes(const std::uint8_t* bytes) noexcept {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr std::uint64_t everyByte(std::uint8_t value) noexcept {
  return 0x0101010101010101u * value;
}

// How many of the eight bytes of word, from the lowest up, are decimal
// digits before the first byte that is not. Per byte, without carries
// between bytes: the low seven bits plus 80h - 30h reach bit 7 from "0" up,
// plus 80h - 3Ah from ":" up; bytes from 80h up are never digits.
int leadingDigitBytes(std::uint64_t word) noexcept {
  const std::uint64_t low = word & everyByte(0x7F);
  const std::uint64_t fromZero = low + everyByte(0x80 - '0');
  const std::uint64_t fromColon = low + everyByte(0x80 - ':');
  const std::uint64_t notDigit = (~fromZero | fromColon | word) & everyByte(0x80);
  return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

// Consumes the run of decimal digits from token[i] on (i <= length) and
// appends their values to out.digits; returns the index behind the run.
// While eight bytes remain they are taken a word at a time: the word less
// "0" in every byte is stored whole, the bytes behind the run being
// overwritten later or lying beyond digitCount. count + 8 <= i + 8 <= 64
// keeps every store inside out.digits.
std::size_t takeDigits(const std::uint8_t* token, std::size_t length, std::size_t i,
                       NumberToken& out, std::uint8_t& count) noexcept {
  if (std::endian::native == std::endian::little) {
    while (i + 8 <= length) {
      const std::uint64_t word = loadEightBytes(token + i);
      const std::uint64_t values = word - everyByte('0');
      std::memcpy(out.digits + count, &values, sizeof values);
      const int run = leadingDigitBytes(word);
      count = static_cast<std::uint8_t>(count + run);
      i += static_cast<std::size_t>(run);
      if (run < 8) return i;
    }
  }
  while (i < length && isDecimalDigit(token[i])) {
    out.digits[count++] = static_cast<std::uint8_t>(token[i] - '0');
    ++i;
  }
  return i;
}

// 10^r for the r digits (1 to 8) that one word step of the common path
// joins to its value.
constexpr std::uint64_t kDigitGroupScale[9] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};

// The bytes token[i .. i+7] in the lanes of a word from the lowest up, as a
// little-endian load; lanes beyond length hold 0, which is no digit. A token
// of at least eight bytes gives its last eight bytes, shifted down past
// those before i. i <= length.
inline std::uint64_t bytesFrom(const std::uint8_t* token, std::size_t length,
                               std::size_t i) noexcept {
  if (i >= length) return 0;  // nothing left (and no shift by a whole word)
  if (i + 8 <= length) return loadEightBytes(token + i);
  if (length >= 8) return loadEightBytes(token + length - 8) >> (8 * (8 - (length - i)));
  std::uint64_t word = 0;
  for (std::size_t k = length; k > i; --k) word = (word << 8) | token[k - 1];
  return word;
}

// Appends the run of decimal digits from token[i] on (i <= length) to the
// exact integer exact, counting them in count; returns the index behind the
// run, or kMaxNumberTokenLength + 1 when the digits of the token would
// exceed kExactDigitCount (the common path then gives up). Little-endian
// only: eight bytes at a time.
inline std::size_t accumulateDigits(const std::uint8_t* token, std::size_t length, std::size_t i,
                                    std::uint64_t& exact, std::size_t& count) noexcept {
  constexpr std::size_t kGiveUp = kMaxNumberTokenLength + 1;
  for (;;) {
    const std::uint64_t word = bytesFrom(token, length, i);
    const int run = leadingDigitBytes(word);
    if (run == 0) return i;
    const auto digits = static_cast<std::size_t>(run);
    count += digits;
    if (count > kExactDigitCount) return kGiveUp;
    // The run's digit values moved to the top bytes, with zeros (leading
    // zeros of the group) below them; the bytes behind the run, borrows
    // included, are shifted out.
    const std::uint64_t values = (word - everyByte('0')) << (8 * (8 - digits));
    exact = exact * kDigitGroupScale[digits] + eightDigitsValue(values);
    i += digits;
    if (run < 8) return i;
  }
}

// The common path of parseNumberToken, in one pass: [+|-] digits [. digits]
// [(E|e) [+|-] digits] with at most 19 digits in the mantissa (so that they
// form an integer below 10^19 < 2^64, accumulated exactly) and a decimal
// exponent below 4999 in magnitude. Returns false, touching nothing, for
// every other token, valid or not; for a token that it takes, value is what
// numberTokenValue gives for scanNumberToken's split of it.
bool parseCommonNumberToken(const std::uint8_t* token, std::size_t length,
                            ExtendedReal& value) noexcept {
  if constexpr (std::endian::native != std::endian::little) return false;
  const bool negative = token[0] == '-';
  std::size_t i = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  const std::size_t mantissaStart = i;
  std::uint64_t exact = 0;
  std::size_t count = 0;
  i = accumulateDigits(token, length, i, exact, count);
  std::size_t fractionDigits = 0;
  if (i < length && token[i] == '.') {
    const std::size_t integerDigits = count;
    i = accumulateDigits(token, length, i + 1, exact, count);
    fractionDigits = count - integerDigits;
  }
  if (i > length || i == mantissaStart) return false;
  int exponent = 0;
  if (i < length) {
    // "E" (45h) and "e" (65h) are the only bytes that give 65h with bit 5
    // set; both marks and both signs are random in a listing, so they are
    // taken without branches.
    if ((token[i] | 0x20) != 'e') return false;
    ++i;
    const std::uint8_t signByte = i < length ? token[i] : 0;
    const bool exponentNegative = signByte == '-';
    i += static_cast<std::size_t>(exponentNegative | (signByte == '+'));
    if (i == length) return false;
    for (; i < length; ++i) {
      if (!isDecimalDigit(token[i])) return false;
      exponent = exponent * 10 + (token[i] - '0');
      if (exponent >= kExponentLimit) return false;
    }
    // The exponent's sign is random in a listing: negated without a branch,
    // (e ^ -1) - (-1) = ~e + 1 = -e and (e ^ 0) - 0 = e.
    const int negateMask = -static_cast<int>(exponentNegative);
    exponent = (exponent ^ negateMask) - negateMask;
  }
  // |scale| <= 4998 + 19, well inside the 16-bit range.
  const auto scale = static_cast<std::int16_t>(exponent - static_cast<int>(fractionDigits));
  const ExtendedReal magnitude = scaleByPowerOfTen(ExtendedReal::fromUnsigned(exact), scale);
  const auto signBit = static_cast<std::uint16_t>(negative ? ExtendedReal::kSignMask : 0);
  value = ExtendedReal::fromBits(static_cast<std::uint16_t>(magnitude.signExponent() ^ signBit),
                                 magnitude.significand());
  return true;
}

}  // namespace

bool scanNumberToken(const std::uint8_t* token, std::size_t length, NumberToken& out) noexcept {
  if (length == 0) return false;
  out.fractionDigits = 0;
  out.writtenExponent = 0;

  // Sign, only as the first byte. Signs are random in a listing, so this is
  // done without branches.
  out.negative = token[0] == '-';
  std::size_t i = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  const std::size_t mantissaStart = i;

  // Integer digits, point, fraction digits. length <= 64 bounds digitCount.
  std::uint8_t count = 0;
  i = takeDigits(token, length, i, out, count);
  if (i < length && token[i] == '.') {
    ++i;
    const std::uint8_t integerDigits = count;
    i = takeDigits(token, length, i, out, count);
    out.fractionDigits = static_cast<std::int16_t>(count - integerDigits);
  }
  out.digitCount = count;
  if (i == mantissaStart) return false;  // no digit and no point

  // Exponent.
  if (i < length && (token[i] == 'E' || token[i] == 'e')) {
    ++i;
    if (i == length) return false;
    const bool exponentNegative = token[i] == '-';
    if (token[i] == '+' || token[i] == '-') {
      ++i;
      if (i == length) return false;
    }
    std::uint32_t pattern = 0;
    if (token[i] == '$') {
      ++i;
      if (i == length) return false;
      for (; i < length; ++i) {
        const int h = hexadecimalDigitValue(token[i]);
        if (h < 0) break;
        if ((pattern & kHexadecimalTopNibble) != 0) return false;
        pattern = (pattern << 4) | static_cast<std::uint32_t>(h);
      }
    } else {
      std::uint64_t value = 0;
      while (i < length && isDecimalDigit(token[i])) {
        value = value * 10 + static_cast<std::uint64_t>(token[i] - '0');
        if (value >= kDecimalExponentBound) return false;
        ++i;
      }
      pattern = static_cast<std::uint32_t>(value);
    }
    // Two's-complement negation when the sign was "-", without a branch:
    // (p ^ ~0) - ~0 = ~p + 1 = -p, and (p ^ 0) - 0 = p.
    const std::uint32_t negateMask = 0u - static_cast<std::uint32_t>(exponentNegative);
    pattern = (pattern ^ negateMask) - negateMask;
    // Read as a 32-bit two's-complement integer (a modular conversion).
    const auto exponent = static_cast<std::int32_t>(pattern);
    if (exponent <= -kExponentLimit || exponent >= kExponentLimit) return false;
    out.writtenExponent = exponent;
  }

  // Nothing may follow the last piece: this also rejects an exponent mark,
  // sign or "$" followed by something other than its digits.
  return i == length;
}

ExtendedReal numberTokenValue(const NumberToken& token) noexcept {
  ExtendedReal accumulator;
  const std::size_t count = token.digitCount;
  if (std::endian::native == std::endian::little && count != 0 && count <= kExactDigitCount) {
    // Below 2^64 throughout, so exact: eight digits at a time, the first
    // group holding the 1 to 8 leading digits (shifted up past the bytes that
    // follow them, which leaves leading zeros).
    const std::size_t leading = (count - 1) % 8 + 1;
    std::uint64_t exact = eightDigitsValue(loadEightBytes(token.digits) << (8 * (8 - leading)));
    for (std::size_t i = leading; i < count; i += 8) {
      exact = exact * 100000000u + eightDigitsValue(loadEightBytes(token.digits + i));
    }
    accumulator = ExtendedReal::fromUnsigned(exact);
  } else {
    // Exact while the integer stays below 2^64: every intermediate of the
    // rounded steps would then be an integer below 2^64, which the 64-bit
    // significand holds exactly. From the digit that would carry it to 2^64
    // on, the steps are rounded one by one.
    std::uint64_t exact = 0;
    std::size_t i = 0;
    for (; i < count; ++i) {
      const std::uint8_t d = token.digits[i];
      if (exact > kFastLimit || (exact == kFastLimit && d > kFastLimitLastDigit)) break;
      exact = exact * 10 + d;
    }
    accumulator = ExtendedReal::fromUnsigned(exact);
    if (i < count) {
      const ExtendedReal ten = ExtendedReal::fromUnsigned(10);
      for (; i < count; ++i) {
        accumulator = accumulator * ten;
        accumulator = accumulator + ExtendedReal::fromUnsigned(token.digits[i]);
      }
    }
  }
  // |scale| <= 4998 + 63, well inside the 16-bit range.
  const auto scale = static_cast<std::int16_t>(token.writtenExponent - token.fractionDigits);
  accumulator = scaleByPowerOfTen(accumulator, scale);
  // Exact negation by the sign bit alone, without a branch on the sign.
  const auto signBit = static_cast<std::uint16_t>(token.negative ? ExtendedReal::kSignMask : 0);
  return ExtendedReal::fromBits(static_cast<std::uint16_t>(accumulator.signExponent() ^ signBit),
                                accumulator.significand());
}

bool parseNumberToken(const std::uint8_t* token, std::size_t length, ExtendedReal& value) noexcept {
  if (length == 0) return false;
  const ConversionMode mode;
  ExtendedReal result;
  if (!parseCommonNumberToken(token, length, result)) {
    // Every other form, and every token that is no number: the two stages.
    NumberToken scanned;
    if (!scanNumberToken(token, length, scanned)) return false;
    result = numberTokenValue(scanned);
  }
  // Only overflow can occur (the operands are finite and the divisors
  // non-zero); the invalid flag is tested as well for safety.
  if ((arithmeticFlags() & (ArithmeticFlags::kOverflow | ArithmeticFlags::kInvalid)) != 0) {
    return false;
  }
  value = result;
  return true;
}

}  // namespace numtext
