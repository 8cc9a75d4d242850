#include "numtext/read_number.h"

#include <cstddef>
#include <cstdint>

#include "numtext/parse_number_token.h"
#include "textio/io_result.h"
#include "textio/text_file.h"

namespace numtext {

namespace {
// Bytes up to this value separate tokens (0x1A, the end mark, ends the text).
constexpr std::uint8_t kLastSeparator = 0x20;
}  // namespace

ExtendedReal readNumber(textio::TextReader& reader) noexcept {
  if (!reader.checkRead()) return ExtendedReal{};

  // Skip separators. A failed refill reads as the end mark and leaves its
  // code pending.
  std::uint8_t c = reader.peekChar();
  while (c <= kLastSeparator) {
    if (c == textio::kEofMark) return ExtendedReal{};  // no token: +0, no code
    reader.skipChar();
    c = reader.peekChar();
  }

  // Collect the run of token bytes, keeping the first 64. The byte that ends
  // it (a separator or the end mark, also one from a failed refill) stays
  // unread.
  std::uint8_t token[kMaxNumberTokenLength];
  std::size_t length = 0;
  do {
    reader.skipChar();
    if (length < kMaxNumberTokenLength) token[length++] = c;
    c = reader.peekChar();
  } while (c > kLastSeparator);

  ExtendedReal value;
  if (!parseNumberToken(token, length, value)) {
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
