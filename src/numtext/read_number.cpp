#include "numtext/read_number.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numtext/parse_number_token.h"
#include "textio/io_result.h"
#include "textio/text_file.h"

namespace numtext {

namespace {

// Bytes up to this value separate tokens (0x1A, the end mark, ends the text).
constexpr std::uint8_t kLastSeparator = 0x20;

constexpr std::uint64_t everyByte(std::uint8_t value) noexcept {
  return 0x0101010101010101u * value;
}

// The number of bytes at the start of [begin, end) that are above 0x20, up
// to the first that is not. Eight bytes at a time where eight remain: per
// byte, b - 21h reaches bit 7 for b below 21h (and for b from A1h up, which
// the & ~b drops with every b from 80h up). A byte borrows from the next one
// only when it is itself below 21h, so the lowest marked byte is exact.
std::size_t tokenByteRun(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  const std::uint8_t* p = begin;
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t separators =
          (word - everyByte(kLastSeparator + 1)) & ~word & everyByte(0x80);
      if (separators != 0) {
        return static_cast<std::size_t>(p - begin) +
               static_cast<std::size_t>(std::countr_zero(separators) / 8);
      }
      p += 8;
    }
  }
  while (p != end && *p > kLastSeparator) ++p;
  return static_cast<std::size_t>(p - begin);
}

}  // namespace

ExtendedReal readNumber(textio::TextReader& reader) noexcept {
  if (!reader.checkRead()) return ExtendedReal{};

  // Skip separators. The end of the text, a failed refill (its code stays
  // pending) and a 0x1A byte all mean that no token follows.
  for (;;) {
    if (!reader.bufferUnread()) return ExtendedReal{};  // no token: +0, no code
    const std::uint8_t* const begin = reader.unreadBegin();
    const std::uint8_t* const end = reader.unreadEnd();
    const std::uint8_t* p = begin;
    while (p != end && *p <= kLastSeparator && *p != textio::kEofMark) ++p;
    reader.consume(static_cast<std::size_t>(p - begin));
    if (p != end) {
      if (*p == textio::kEofMark) return ExtendedReal{};
      break;
    }
  }

  // Collect the run of token bytes, keeping the first 64. The byte that ends
  // it (a separator or the end mark) stays unread; the end of the text or a
  // failed refill ends it too.
  const std::uint8_t* begin = reader.unreadBegin();
  std::size_t available = static_cast<std::size_t>(reader.unreadEnd() - begin);
  std::size_t run = tokenByteRun(begin, begin + available);
  const std::uint8_t* kept = begin;  // where the kept bytes stand
  std::size_t length = run;
  std::uint8_t token[kMaxNumberTokenLength];
  if (run == available) {
    // The token reaches the end of the buffered bytes: gather what is kept
    // of it here and go on behind each refill.
    length = 0;
    kept = token;
    for (;;) {
      const std::size_t room = kMaxNumberTokenLength - length;
      const std::size_t taken = run < room ? run : room;
      std::memcpy(token + length, begin, taken);
      length += taken;
      reader.consume(run);
      if (run != available || !reader.bufferUnread()) break;
      begin = reader.unreadBegin();
      available = static_cast<std::size_t>(reader.unreadEnd() - begin);
      run = tokenByteRun(begin, begin + available);
    }
  } else {
    // The whole token is buffered: it is parsed where it stands, before any
    // refill can overwrite it.
    reader.consume(run);
    if (length > kMaxNumberTokenLength) length = kMaxNumberTokenLength;
  }

  ExtendedReal value;
  if (!parseNumberToken(kept, length, value)) {
    // A code pending here comes from a refill that failed inside the token
    // and cut it short. That failure is the truth about the token, so it
    // stays: 106 would tell the caller that the listing holds a bad number
    // where in fact it could not be read.
    if (textio::pendingIoError == 0) textio::storeIoError(textio::kIoErrorNotANumber);
    return ExtendedReal{};
  }
  return value;
}

}  // namespace numtext
