#pragma once

#include <cstddef>
#include <cstdint>

#include "precondition/precondition.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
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
// The bytes of the last refill stand in the reader's own buffer or, where
// the platform holds them in its own storage, there (Platform::readInPlace):
// then the bytes of the next refills may already stand behind them, and a
// scan runs over them in place. The refills stay the unit that the
// platform, a failure and the end see: bytes behind the last refill are
// consumed only through the refills that deliver them.
//
// Invariant: the last refill delivered at most 128 bytes, which end at end_;
// [next_, end_) is their unread part; [end_, scanEnd_) are the bytes that
// the next refills deliver in place (none in the own buffer), and
// scanEnd_[0] holds the end mark.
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
    if (next_ == end_ && !refill()) return kEofMark;
    return *next_;
  }

  // Consumes the byte that peekChar() has just returned, which was not
  // kEofMark.
  void skipChar() noexcept {
    CONVERTER_PRECONDITION(next_ < end_);
    ++next_;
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
    return next_ != end_ || refill();
  }
  // The unread buffered bytes, [unreadBegin(), unreadEnd()); empty when the
  // buffer is exhausted. Valid until the next refill. [unreadEnd(),
  // scanEnd()) are the bytes that the next refills deliver in place, when
  // the platform holds them (else none). The end mark stands at scanEnd()[0],
  // with kReadableBehindUnread - 1 more readable bytes behind it, so a scan
  // that stops at a byte up to 20h needs no bound and may load
  // kReadableBehindUnread bytes at a time up to that byte.
  const std::uint8_t* unreadBegin() const noexcept { return next_; }
  const std::uint8_t* unreadEnd() const noexcept { return end_; }
  const std::uint8_t* scanEnd() const noexcept { return scanEnd_; }
  static constexpr std::size_t kReadableBehindUnread = 32;
  static_assert(kBufferSlack >= kReadableBehindUnread && kReadPlaceSlack >= kReadableBehindUnread);
  // Whether the next look (peekChar) may give kEofMark: the buffer is
  // exhausted, so that it refills, or the next byte is the end mark.
  bool lookMayEnd() const noexcept { return next_ == end_ || *next_ == kEofMark; }
  // Consumes the first count unread buffered bytes, as count skipChar()
  // calls would.
  void consume(std::size_t count) noexcept {
    CONVERTER_PRECONDITION(count <= static_cast<std::size_t>(end_ - next_));
    next_ += count;
  }
  // Consumes the first count bytes from unreadBegin() on, up to scanEnd():
  // those behind unreadEnd() through the refills that deliver them, in
  // place and without a failure, as count skipChar() calls would.
  void consumeInPlace(std::size_t count) noexcept {
    CONVERTER_PRECONDITION(count <= static_cast<std::size_t>(scanEnd_ - next_));
    const std::uint8_t* const to = next_ + count;
    if (to > end_) [[unlikely]] {
      crossRefills(to);
      return;
    }
    next_ = to;
  }

 private:
  // Asks the platform for up to 128 bytes, unless the end of the file has
  // been met; returns whether any arrived. On failure stores the code;
  // no bytes are unread afterwards.
  bool refill() noexcept;
  // consumeInPlace across the end of the buffered bytes.
  // to lies behind end_, at most at scanEnd_.
  [[gnu::noinline]] void crossRefills(const std::uint8_t* to) noexcept;
  // The reader's own buffer holds the unread bytes, the first fill of it,
  // and the end mark behind them (the slack of the buffer holds it and the
  // bytes after it).
  void useOwnBuffer(std::size_t fill) noexcept {
    next_ = buffer_;
    end_ = buffer_ + fill;
    scanEnd_ = end_;
    buffer_[fill] = kEofMark;
  }

  const std::uint8_t* next_ = buffer_;
  const std::uint8_t* end_ = buffer_;
  const std::uint8_t* scanEnd_ = buffer_;
  bool atPhysicalEnd_ = false;  // a refill delivered no bytes: the file has ended
};

}  // namespace textio
