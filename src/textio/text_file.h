#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/line_text.h"
#include "textio/platform.h"

namespace textio {

inline constexpr std::size_t kTextBufferSize = 128;  // the one buffer size of every file
inline constexpr std::size_t kMaxFileNameLength =
    79;  // characters of a name that reach the platform
inline constexpr std::size_t kMaxLineLength = LineText::kMaxLength;
inline constexpr std::uint8_t kEofMark = 0x1A;  // the end mark; also what a look yields at the end

// The core that TextReader and TextWriter share: name, state, channel and the
// 128-byte buffer with its position.
//
// Invariants: state_ == kClosed or the channel is valid; 0 <= position_ <= 128;
// name_ holds at most 79 characters and is NUL-terminated; an empty name
// means the standard channel, which close() never releases.
class TextFile {
 public:
  enum class State : std::uint8_t { kClosed, kOpenForReading, kOpenForWriting };

  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Closes the file. Not open: stores 103. A writer first writes out its
  // buffer, even while a code is pending. Then the channel is released unless
  // it is a standard channel; a failed release stores its code. The file is
  // closed afterwards in every case. Does not look at pendingIoError first.
  void close() noexcept;

  State state() const noexcept { return state_; }
  bool isOpen() const noexcept { return state_ != State::kClosed; }
  // The name as kept: at most 79 characters, NUL-terminated.
  const char* name() const noexcept { return name_; }
  // The platform channel while the file is open.
  Channel channel() const noexcept { return channel_; }

 protected:
  explicit TextFile(Platform& platform) noexcept : platform_(&platform) {}
  ~TextFile() = default;

  // Keeps the first 79 characters of name; returns whether it is empty.
  bool keepName(const LineText& name) noexcept;

  Platform* platform_;
  State state_ = State::kClosed;
  bool isStandardChannel_ = false;
  Channel channel_ = -1;
  // The writer copies a short text as one block of kBufferSlack bytes; the
  // slack behind the 128 bytes takes what such a copy puts past the end.
  // It never holds buffered bytes: the platform only ever sees at most
  // kTextBufferSize bytes of the buffer.
  static constexpr std::size_t kBufferSlack = 32;
  std::uint8_t buffer_[kTextBufferSize + kBufferSlack] = {};
  std::size_t position_ = 0;
  char name_[kMaxFileNameLength + 1] = {};

  // Writer part, used by close(); defined here so that the shared close
  // needs no virtual call.
  bool isDevice_ = false;
  bool writeOutFailed_ = false;  // a write-out failed or fell short: pass nothing more
  void writeOutBuffer() noexcept;
};

}  // namespace textio
