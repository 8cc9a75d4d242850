#include "textio/text_file.h"

#include "textio/io_result.h"

namespace textio {

bool TextFile::keepName(const LineText& name) noexcept {
  std::size_t kept = name.length() < kMaxFileNameLength ? name.length() : kMaxFileNameLength;
  for (std::size_t i = 0; i < kept; ++i) name_[i] = name[i];
  name_[kept] = '\0';
  return kept == 0;
}

void TextFile::writeOutBuffer() noexcept {
  const std::size_t count = position_;
  position_ = 0;
  // After a failed or short write-out nothing more reaches the platform, so
  // the file keeps a prefix of what was written to the writer.
  if (writeOutFailed_ || count == 0) return;
  std::size_t taken = 0;
  const int code = platform_->write(channel_, buffer_, count, taken);
  if (code != 0) {
    writeOutFailed_ = true;
    storeIoError(static_cast<std::int16_t>(code));
  } else if (taken < count) {
    // A device may take fewer bytes without failing; the rest is dropped.
    // On a file a short count is a failure of its own.
    if (!isDevice_) {
      writeOutFailed_ = true;
      storeIoError(kIoErrorShortWrite);
    }
  }
}

void TextFile::close() noexcept {
  if (state_ == State::kClosed) {
    storeIoError(kIoErrorFileNotOpen);
    return;
  }
  if (state_ == State::kOpenForWriting) writeOutBuffer();
  if (!isStandardChannel_) {
    const int code = platform_->release(channel_);
    if (code != 0) storeIoError(static_cast<std::int16_t>(code));
  }
  state_ = State::kClosed;
  position_ = 0;
}

}  // namespace textio
