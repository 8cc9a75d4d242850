/*
 * Gives a file's channel back to the platform, sparing standard channels.
 */
#include "textio/text_file.h"

#include "textio/io_result.h"

namespace textio {

void TextFile::releaseChannel() noexcept {
  if (!isStandardChannel_) {
    const int code = platform_->release(channel_);
    if (code != 0) storeIoError(static_cast<std::int16_t>(code));
  }
  // Closed even when the release failed.
  state_ = State::kClosed;
}

}  // namespace textio
