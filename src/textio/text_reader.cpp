#include "textio/text_reader.h"

namespace textio {

namespace {
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
}  // namespace

void TextReader::open(const LineText& name) noexcept {
  if (isOpen()) close();
  const bool standard = keepName(name);
  useOwnBuffer(0);
  atPhysicalEnd_ = false;
  state_ = State::kOpenForReading;
  isStandardChannel_ = standard;
  if (standard) {
    channel_ = platform_->standardInput();
    return;
  }
  const int code = platform_->openForReading(name_.chars(), channel_);
  if (code != 0) {
    storeIoError(static_cast<std::int16_t>(code));
    state_ = State::kClosed;
  }
}

bool TextReader::refill() noexcept {
  if (atPhysicalEnd_) {
    useOwnBuffer(0);
    return false;
  }
  return askPlatform();
}

bool TextReader::readIntoOwnBuffer() noexcept {
  std::size_t& delivered = placeRead_.delivered;
  delivered = 0;
  const int code = platform_->read(channel_, buffer_, kTextBufferSize, delivered);
  // A platform never delivers more than asked; the clamp keeps at most
  // 128 bytes to a refill even if one misbehaves.
  return useOwnFill(code, delivered < kTextBufferSize ? delivered : kTextBufferSize);
}

bool TextReader::useOwnFill(int code, std::size_t fill) noexcept {
  if (code != 0) {
    useOwnBuffer(0);
    storeIoError(static_cast<std::int16_t>(code));
    return false;
  }
  useOwnBuffer(fill);
  atPhysicalEnd_ = fill == 0;
  return !atPhysicalEnd_;
}

void TextReader::crossRefills(const std::uint8_t* to) noexcept {
  // Bytes stand behind end_ only while the file has not ended, so the end
  // needs no look here.
  do {
    const std::uint8_t* const expected = end_;
    next_ = end_;
    const bool delivered = askPlatform();
    CONVERTER_PRECONDITION(delivered && next_ == expected);
    if (!delivered) return;
  } while (to > end_);
  next_ = to;
}

void TextReader::readLine(LineText& line) noexcept {
  line.clear();
  if (!checkRead()) return;
  // The text: up to CR or the end mark, at most 255 characters. A lone LF is
  // an ordinary character.
  while (!line.full()) {
    const std::uint8_t c = peekChar();
    if (c == kCarriageReturn || c == kEofMark) break;
    skipChar();
    line.append(static_cast<char>(c));
  }
  // The line end: whatever is left of the line up to and including its CR
  // (and the LF right after that CR), or up to the end mark. A failed refill
  // in the first step leaves a code pending, and then this step does nothing.
  if (!checkRead()) return;
  for (;;) {
    const std::uint8_t c = peekChar();
    if (c == kEofMark) return;
    skipChar();
    if (c == kCarriageReturn) {
      if (peekChar() == kLineFeed) skipChar();
      return;
    }
  }
}

}  // namespace textio
