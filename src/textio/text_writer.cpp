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
    if (position_ == kTextBufferSize) writeOutBuffer();
  }
}

TextWriter& standardOutput() noexcept {
  static TextWriter writer(systemPlatform());
  return writer;
}

}  // namespace textio
