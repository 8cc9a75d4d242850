#include "textio/text_reader.h"

namespace textio {

namespace {
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
}  // namespace

void TextReader::open(const LineText& name) noexcept {
  if (isOpen()) close();
  const bool standard = keepName(name);
  position_ = 0;
  fill_ = 0;
  markUnreadEnd();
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
    position_ = 0;
    fill_ = 0;
    markUnreadEnd();
    return false;
  }
  std::size_t delivered = 0;
  const int code = platform_->read(channel_, buffer_, kTextBufferSize, delivered);
  position_ = 0;
  if (code != 0) {
    fill_ = 0;
    markUnreadEnd();
    storeIoError(static_cast<std::int16_t>(code));
    return false;
  }
  // A platform never delivers more than asked; the clamp keeps the invariant
  // fill_ <= 128 even if one misbehaves.
  fill_ = delivered < kTextBufferSize ? delivered : kTextBufferSize;
  markUnreadEnd();
  atPhysicalEnd_ = fill_ == 0;
  return !atPhysicalEnd_;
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
