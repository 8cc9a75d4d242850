#include "textio/text_writer.h"

#include <cstring>

namespace textio {

void TextWriter::create(const LineText& name) noexcept {
  if (isOpen()) close();
  const bool standard = keepName(name);
  position_ = 0;
  handOverFailed_ = false;
  isDevice_ = false;
  state_ = State::kOpenForWriting;
  isStandardChannel_ = standard;
  if (standard) {
    channel_ = platform_->standardOutput();
  } else {
    const int code = platform_->createForWriting(name_.chars(), channel_);
    if (code != 0) {
      storeIoError(static_cast<std::int16_t>(code));
      state_ = State::kClosed;
      return;
    }
  }
  isDevice_ = platform_->isCharacterDevice(channel_);
}

void TextWriter::placeAcrossWriteOuts(const char* chars, std::size_t count) noexcept {
  // The same bytes as placing one at a time, copied in runs: the buffer is
  // written out the moment its 128th byte is placed.
  while (count != 0) {
    const std::size_t room = kTextBufferSize - position_;
    const std::size_t run = count < room ? count : room;
    std::memcpy(buffer_ + position_, chars, run);
    position_ += run;
    chars += run;
    count -= run;
    if (position_ == kTextBufferSize) handOverBuffer();
  }
}

void TextWriter::handOverBuffer() noexcept {
  const std::size_t count = position_;
  position_ = 0;
  if (handOverFailed_ || count == 0) return;
  std::size_t taken = 0;
  const int code = platform_->write(channel_, buffer_, count, taken);
  if (code != 0) {
    handOverFailed_ = true;
    storeIoError(static_cast<std::int16_t>(code));
  } else if (taken < count) {
    // A device may take fewer bytes without failing; the rest is dropped.
    // On a file a short count is a failure of its own.
    if (!isDevice_) {
      handOverFailed_ = true;
      storeIoError(kIoErrorShortWrite);
    }
  }
}

TextWriter& standardOutput() noexcept {
  static TextWriter writer(systemPlatform());
  return writer;
}

}  // namespace textio
