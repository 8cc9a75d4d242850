#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/end_mark.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/platform.h"

namespace textio {

inline constexpr std::size_t kTextBufferSize = 128;  // the one buffer size of every file
// The characters of a name that reach the platform.
inline constexpr std::size_t kMaxFileNameLength = 79;

// A file name as the platform takes it: the first 79 characters of a text,
// NUL-terminated. The one place where a text becomes a platform name.
class PlatformName {
 public:
  constexpr PlatformName() noexcept = default;
  explicit PlatformName(const LineText& text) noexcept { assign(text); }

  // Keeps the first 79 characters of text.
  void assign(const LineText& text) noexcept {
    const std::size_t kept =
        text.length() < kMaxFileNameLength ? text.length() : kMaxFileNameLength;
    for (std::size_t i = 0; i < kept; ++i) chars_[i] = text[i];
    chars_[kept] = '\0';
    length_ = static_cast<std::uint8_t>(kept);  // <= 79
  }
  // Whether no character was kept (a NUL character counts as kept).
  bool empty() const noexcept { return length_ == 0; }
  const char* chars() const noexcept { return chars_; }

 private:
  char chars_[kMaxFileNameLength + 1] = {};
  std::uint8_t length_ = 0;
};

// The core that TextReader and TextWriter share: name, state, channel and the
// 128-byte buffer.
//
// Invariants: state_ == kClosed or the channel is valid; an empty name means
// the standard channel, which releaseChannel() never releases.
class TextFile {
 public:
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool isOpen() const noexcept { return state_ != State::kClosed; }
  // The name as kept: at most 79 characters, NUL-terminated.
  const char* name() const noexcept { return name_.chars(); }
  // The platform channel while the file is open.
  Channel channel() const noexcept { return channel_; }

 protected:
  enum class State : std::uint8_t { kClosed, kOpenForReading, kOpenForWriting };

  explicit TextFile(Platform& platform) noexcept : platform_(&platform) {}
  ~TextFile() = default;

  // Keeps the first 79 characters of name; returns whether it is empty.
  bool keepName(const LineText& name) noexcept {
    name_.assign(name);
    return name_.empty();
  }
  // The guard of every close: stores 103 and returns false if the file is
  // not open; true otherwise. Does not look at pendingIoError.
  bool checkClose() noexcept {
    if (state_ != State::kClosed) return true;
    storeIoError(kIoErrorFileNotOpen);
    return false;
  }
  // The end of every close, after checkClose(): releases the channel unless
  // it is a standard channel (a failed release stores its code); the file is
  // closed afterwards in every case.
  void releaseChannel() noexcept;

  Platform* platform_;
  State state_ = State::kClosed;
  bool isStandardChannel_ = false;
  Channel channel_ = -1;
  // The writer copies a short text as one block of kBufferSlack bytes; the
  // slack behind the 128 bytes takes what such a copy puts past the end.
  // The reader keeps an end mark behind its unread bytes, and a scan may
  // load a few bytes past that mark. The slack never holds buffered bytes:
  // the platform only ever sees at most kTextBufferSize bytes of the buffer.
  static constexpr std::size_t kBufferSlack = 32;
  std::uint8_t buffer_[kTextBufferSize + kBufferSlack] = {};
  PlatformName name_;
};

}  // namespace textio
