#include "textio/text_writer.h"

#include <cstring>

namespace textio {

void TextWriter::create(const LineText& name) noexcept {
  if (isOpen()) close();
  const bool standard = keepName(name);
  position_ = 0;
  writeOutFailed_ = false;
  isDevice_ = false;
  state_ = State::kOpenForWriting;
  isStandardChannel_ = standard;
  if (standard) {
    channel_ = platform_->standardOutput();
  } else {
    const int code = platform_->createForWriting(name_, channel_);
    if (code != 0) {
      storeIoError(static_cast<std::int16_t>(code));
      state_ = State::kClosed;
      return;
    }
  }
  isDevice_ = platform_->isCharacterDevice(channel_);
}

void TextWriter::writeText(const LineText& text) noexcept {
  if (!checkWrite()) return;
  // The same bytes as placing one at a time, copied in runs: the buffer is
  // written out the moment its 128th byte is placed.
  const char* next = text.data();
  std::size_t left = text.length();
  while (left != 0) {
    const std::size_t room = kTextBufferSize - position_;
    const std::size_t count = left < room ? left : room;
    std::memcpy(buffer_ + position_, next, count);
    position_ += count;
    next += count;
    left -= count;
    if (position_ == kTextBufferSize) writeOutBuffer();
  }
  endOperation();
}

void TextWriter::writeChar(char c) noexcept {
  if (!checkWrite()) return;
  placeByte(static_cast<std::uint8_t>(c));
  endOperation();
}

void TextWriter::endLine() noexcept {
  if (!checkWrite()) return;
  placeByte(0x0D);  // CR
  placeByte(0x0A);  // LF
  endOperation();
}

TextWriter& standardOutput() noexcept {
  static TextWriter writer(systemPlatform());
  return writer;
}

}  // namespace textio
