#include "numtext/read_number.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numtext/byte_lanes.h"
#include "parse_number_token.h"
#include "textio/io_result.h"
#include "textio/text_file.h"

namespace numtext {

namespace {

// The number of bytes at the start of [begin, end) that are above 0x20, up
// to the first that is not: eight bytes at a time where eight remain.
std::size_t tokenByteRun(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  const std::uint8_t* p = begin;
  while (end - p >= 8) {
    const int lane = firstSeparatorLane(loadLanes(p));
    if (lane < 8) return static_cast<std::size_t>(p - begin) + static_cast<std::size_t>(lane);
    p += 8;
  }
  while (p != end && *p > kLastSeparatorByte) ++p;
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
    while (p != end && *p <= kLastSeparatorByte && *p != textio::kEofMark) ++p;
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
