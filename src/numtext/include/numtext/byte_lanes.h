#pragma once

// Byte-parallel tests on eight text bytes at once: the bytes are loaded into
// the eight 8-bit lanes of a 64-bit word, the first byte in the lowest lane
// on every platform, and each test marks bit 7 of the lanes it selects.
// Every lane is computed without carries or borrows between lanes, or with
// borrows that only a selected lane emits, so the lowest marked lane is exact
// and its index is the answer. Bytes are unsigned, 00h to FFh; a byte from
// 80h up is tested like any other. Pure functions; no state.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace numtext {

// value in every lane.
constexpr std::uint64_t everyByte(std::uint8_t value) noexcept {
  return 0x0101010101010101u * value;
}

inline constexpr std::uint64_t kLaneHighBits = everyByte(0x80);

// bytes[0..7] as a word, bytes[0] in the lowest lane.
inline std::uint64_t loadLanes(const std::uint8_t* bytes) noexcept {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  }
  return word;
}

// The index (0 to 7) of the lowest lane whose bit 7 is set in marks, or 8
// when none is.
constexpr int lowestMarkedLane(std::uint64_t marks) noexcept {
  return std::countr_zero(marks) / 8;  // countr_zero(0) = 64
}

// Bytes up to this value separate tokens in a listing.
inline constexpr std::uint8_t kLastSeparatorByte = 0x20;

// The index of the first lane that holds a byte up to 20h, or 8. Per lane
// b - 21h reaches bit 7 for b below 21h, and for b from A1h up, which the
// & ~b drops together with every b from 80h up. A lane borrows from the next
// one only when it is itself below 21h, a selected lane.
constexpr int firstSeparatorLane(std::uint64_t word) noexcept {
  return lowestMarkedLane((word - everyByte(kLastSeparatorByte + 1)) & ~word & kLaneHighBits);
}

// The lanes of word with "0" (30h) taken out by exclusive or: exactly the
// digits "0" to "9" become the values 0 to 9, every other byte a value
// from 10 up.
constexpr std::uint64_t digitValueLanes(std::uint64_t word) noexcept {
  return word ^ everyByte('0');
}

// How many lanes from the lowest up hold decimal digits "0" to "9" before
// the first that does not (0 to 8). Per lane of the values v of
// digitValueLanes: v + 76h reaches bit 7 for v from 10 up to 89h, and v
// itself has bit 7 for v from 80h up, so (v + 76h) | v marks exactly the
// non-digits. A lane from 8Ah up carries into the next one, but only a
// marked lane does, so the lowest marked lane is exact. Three constants and
// four operations.
constexpr int leadingDigitLanes(std::uint64_t word) noexcept {
  const std::uint64_t values = digitValueLanes(word);
  return lowestMarkedLane(((values + everyByte(0x80 - 10)) | values) & kLaneHighBits);
}

// The lanes of digitValueLanes for the lowest four lanes alone, in 32
// bits: for the tests below, whose constants then fit an instruction.
constexpr std::uint32_t lowDigitValueLanes(std::uint64_t word) noexcept {
  return static_cast<std::uint32_t>(word) ^ static_cast<std::uint32_t>(everyByte('0'));
}

// The marks of leadingDigitLanes for the lowest `lanes` lanes (1 to 4) of
// values (lowDigitValueLanes) alone: bit 7 of lane k is set for a lane that
// holds no digit, exactly for the lowest such lane and every lane below it.
// So with four lanes, (marks & 8080h) == 8000h means one digit and a byte
// behind it that is none, (marks & 808080h) == 800000h two digits and
// marks == 80000000h three.
constexpr std::uint32_t lowNonDigitMarks(std::uint32_t values, int lanes) noexcept {
  const auto selected = static_cast<std::uint32_t>(everyByte(0x80) >> (64 - 8 * lanes));
  return ((values + static_cast<std::uint32_t>(everyByte(0x80 - 10))) | values) & selected;
}

// The value 0 to 99 of the digit values in the lowest two lanes of values
// (lowDigitValueLanes), the lowest lane the tens: the first step of
// eightDigitsValue, on the lowest pair alone.
constexpr std::uint32_t leadingTwoDigitsValue(std::uint32_t values) noexcept {
  return (((values & 0xFFFFu) * (10 * 256 + 1)) >> 8) & 0xFFu;
}

// word with byte in its lowest lane instead.
constexpr std::uint64_t withLowestLane(std::uint64_t word, std::uint8_t byte) noexcept {
  return (word & ~std::uint64_t{0xFF}) | byte;
}

// The value of the run of digits in the lowest `count` lanes (1 to 4) of
// word, which holds digit characters there: digitRunValue's steps on the
// lowest four lanes alone, in 32 bits (two steps, with constants that fit an
// instruction).
constexpr std::uint32_t shortDigitRunValue(std::uint64_t word, int count) noexcept {
  std::uint32_t lanes = lowDigitValueLanes(word) << (8 * (4 - count));
  lanes = ((lanes * (10 * 256 + 1)) >> 8) & 0x00FF00FFu;
  return ((lanes * (100 * 65536 + 1)) >> 16) & 0xFFFFu;
}

// The value of eight digit values d0..d7 (0 to 9, d0 the most significant)
// held in the lanes from the lowest up. Each step joins neighbouring lanes,
// the more significant one times its weight: lanes to 2-digit pairs
// (10 * 256 + 1), pairs to 4-digit groups (100 * 2^16 + 1), groups to the
// 8-digit value (10000 * 2^32 + 1). No lane overflows (99 < 2^8, 9999 < 2^16,
// 99999999 < 2^32), and the masks drop the lanes that mixed the wrong
// neighbours.
constexpr std::uint32_t eightDigitsValue(std::uint64_t digitValues) noexcept {
  std::uint64_t word = digitValues;
  word = ((word * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFu;
  word = ((word * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFu;
  return static_cast<std::uint32_t>((word * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32);
}

// The value of the run of digits in the lowest `count` lanes (1 to 8) of
// word, which holds digit characters there: their values (digitValueLanes),
// moved up so that the run fills the top lanes and zeros (leading zeros) the
// rest; the lanes above the run are shifted out.
constexpr std::uint32_t digitRunValue(std::uint64_t word, int count) noexcept {
  return eightDigitsValue(digitValueLanes(word) << (8 * (8 - count)));
}

}  // namespace numtext
