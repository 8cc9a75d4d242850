#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/precondition.h"
#include "textio/text_file.h"

namespace textio {

// A buffered byte reader of a text file, line by line or character by
// character. Line ends are CR, CR LF or the end mark 0x1A; a lone LF is an
// ordinary character. The platform is asked for at most 128 bytes at a time,
// and only when the buffer is exhausted. Failures are never reported here:
// they leave a code in pendingIoError.
//
// The end of the file is final: once the platform has delivered no bytes,
// the reader asks it for nothing more until it is opened anew, so what it
// reads of a file that grows meanwhile is a prefix of the file as it finally
// is, never two pieces with a false end between them.
//
// Invariant: 0 <= position_ <= fill_ <= 128; buffer_[position_ .. fill_-1] is
// the unread text, and buffer_[fill_] holds the end mark.
class TextReader : public TextFile {
 public:
  explicit TextReader(Platform& platform) noexcept : TextFile(platform) {}

  // Opens the existing file name (first 79 characters) for reading; an empty
  // name opens the standard input. An open reader is closed first. Failure:
  // the platform's code is stored and the reader stays closed. Does not look
  // at pendingIoError, and leaves it as it was on success.
  void open(const LineText& name) noexcept;

  // Closes the file. Not open: stores 103. Releases the channel unless it is
  // the standard input (a failed release stores its code); the reader is
  // closed afterwards in every case. Does not look at pendingIoError first.
  void close() noexcept {
    if (checkClose()) releaseChannel();
  }

  // Reads the next line into line: at most 255 characters; the rest of a
  // longer line is skipped with its line end. At the end of the text: an
  // empty line, nothing consumed, no code. While a code is pending: line
  // becomes empty and nothing is consumed.
  void readLine(LineText& line) noexcept;

  // Whether the readable text is exhausted (the physical end, a 0x1A byte, or
  // a failed refill, which leaves its code pending). Skips nothing. False
  // while a code is pending or when the reader is not open (stores 104).
  bool atEnd() noexcept { return checkRead() && peekChar() == kEofMark; }

  // The guard of every input operation: false if a code is pending; stores
  // 104 and returns false if the reader is not open; true otherwise.
  bool checkRead() noexcept {
    if (pendingIoError != 0) return false;
    if (state_ != State::kOpenForReading) {
      storeIoError(kIoErrorReaderNotOpen);
      return false;
    }
    return true;
  }

  // The next byte without consuming it; kEofMark at the physical end of the
  // file (from then on, without asking the platform again) or when a refill
  // fails (its code is then pending; the next look tries again). Only after
  // a successful checkRead().
  std::uint8_t peekChar() noexcept {
    CONVERTER_PRECONDITION(state_ == State::kOpenForReading);
    if (position_ == fill_ && !refill()) return kEofMark;
    return buffer_[position_];
  }

  // Consumes the byte that peekChar() has just returned, which was not
  // kEofMark.
  void skipChar() noexcept {
    CONVERTER_PRECONDITION(position_ < fill_);
    ++position_;
  }

  // Bulk access to the same bytes, for scanning many of them at once. Only
  // after a successful checkRead().
  //
  // bufferUnread(): whether unread bytes are buffered, refilling first when
  // the buffer is exhausted, exactly as peekChar() does: false at the
  // physical end of the file or when that refill fails (its code is then
  // pending), where peekChar() would return kEofMark. A 0x1A byte is an
  // ordinary buffered byte here; telling it apart is the caller's part.
  bool bufferUnread() noexcept {
    CONVERTER_PRECONDITION(state_ == State::kOpenForReading);
    return position_ != fill_ || refill();
  }
  // The unread buffered bytes, [unreadBegin(), unreadEnd()); empty when the
  // buffer is exhausted. Valid until the next refill. The end mark stands
  // at unreadEnd()[0], with kReadableBehindUnread - 1 more readable bytes
  // behind it, so a scan that stops at a byte up to 20h needs no bound and
  // may load kReadableBehindUnread bytes at a time up to that byte.
  const std::uint8_t* unreadBegin() const noexcept { return buffer_ + position_; }
  const std::uint8_t* unreadEnd() const noexcept { return buffer_ + fill_; }
  static constexpr std::size_t kReadableBehindUnread = 32;
  static_assert(kBufferSlack >= kReadableBehindUnread);
  // Consumes the first count unread buffered bytes, as count skipChar()
  // calls would.
  void consume(std::size_t count) noexcept {
    CONVERTER_PRECONDITION(count <= fill_ - position_);
    position_ += count;
  }

 private:
  // Asks the platform for up to 128 bytes, unless the end of the file has
  // been met; returns whether any arrived. On failure stores the code;
  // position_ and fill_ are 0 afterwards.
  bool refill() noexcept;
  // Puts the end mark behind the unread bytes (the slack of the buffer holds
  // it and the bytes after it).
  void markUnreadEnd() noexcept { buffer_[fill_] = kEofMark; }

  std::size_t fill_ = 0;
  bool atPhysicalEnd_ = false;  // a refill delivered no bytes: the file has ended
};

}  // namespace textio
