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

  // Bulk access to the same bytes, for a scan over many of them where they
  // stand. Only after a successful checkRead().
  //
  // The unread bytes as a scan sees them: [begin, end) are the unread bytes
  // of the last refill and, where the platform holds the next ones in its
  // own storage, those that the next refills deliver in place. The end mark
  // stands at end[0], with kScanSlack - 1 more readable bytes behind it, so
  // a scan that stops at a byte up to 20h needs no bound and may load
  // kScanSlack bytes at a time up to that byte. Valid until the next
  // refill. Empty when the buffered bytes are exhausted.
  struct ScanView {
    const std::uint8_t* begin;
    const std::uint8_t* end;
  };
  static constexpr std::size_t kScanSlack = 32;
  static_assert(kBufferSlack >= kScanSlack && kReadPlaceSlack >= kScanSlack);
  ScanView scanView() const noexcept { return {next_, scanEnd_}; }

  // How many bytes of the last refill are unread: what the reader holds of
  // the bytes the platform has delivered, so that a caller that counts the
  // delivered bytes knows the offset of the next one.
  std::size_t bufferedCount() const noexcept { return static_cast<std::size_t>(end_ - next_); }

  // Whether to, a position in scanView(), stands among the unread bytes of
  // the last refill (before their end), where consumeTo(to) takes its short
  // way. False for the end of scanView(), which is never before that end.
  bool inLastRefill(const std::uint8_t* to) const noexcept {
    CONVERTER_PRECONDITION(to >= next_ && to <= scanEnd_);
    return to < end_;
  }

  // Consumes the bytes of scanView() up to to (from its begin to its end),
  // as that many skipChar() calls would: those behind the last refill through
  // the refills that deliver them, in place and without a failure. Returns
  // whether the next look (peekChar) may give kEofMark: the buffer is
  // exhausted, so that it refills, or the next byte is the end mark.
  bool consumeTo(const std::uint8_t* to) noexcept {
    CONVERTER_PRECONDITION(to >= next_ && to <= scanEnd_);
    if (to >= end_) [[unlikely]] {
      if (to > end_) {
        crossRefills(to);
      } else {
        next_ = to;
      }
      return next_ == end_ || *next_ == kEofMark;
    }
    next_ = to;
    return *to == kEofMark;
  }

  // Refills once scanView() is empty, exactly as peekChar() would, and
  // returns whether bytes arrived: false at the physical end of the file or
  // when the refill fails (its code is then pending), where peekChar() would
  // return kEofMark. A 0x1A byte is an ordinary byte of the view; telling it
  // apart is the scan's part.
  bool refillScanView() noexcept {
    CONVERTER_PRECONDITION(state_ == State::kOpenForReading && next_ == scanEnd_);
    return refill();
  }

 private:
  // Asks the platform for up to 128 bytes, unless the end of the file has
  // been met; returns whether any arrived. On failure stores the code;
  // no bytes are unread afterwards.
  bool refill() noexcept;
  // refill once the end of the file is known not to have been met.
  bool askPlatform() noexcept {
    return platform_->readInPlace(channel_, kTextBufferSize, placeCode_, placeRead_)
               ? usePlaceRead()
               : readIntoOwnBuffer();
  }
  // The rest of a refill that the platform served in place: the bytes it
  // delivered become the unread ones, or its failure or the end is taken as
  // useOwnFill takes it.
  bool usePlaceRead() noexcept {
    CONVERTER_PRECONDITION(placeRead_.delivered <= kTextBufferSize);
    if (placeCode_ == 0 && placeRead_.delivered != 0) [[likely]] {
      next_ = placeRead_.bytes;
      end_ = next_ + placeRead_.delivered;
      scanEnd_ = end_ + placeRead_.following;
      return true;
    }
    return useOwnFill(placeCode_, 0);
  }
  // A refill for a platform that holds no bytes in place: read into the
  // reader's own buffer.
  [[gnu::noinline]] bool readIntoOwnBuffer() noexcept;
  // The outcome of a refill that leaves the bytes in the own buffer: code
  // (stored when not 0, with no bytes unread) or fill bytes, 0 at the end.
  [[gnu::noinline]] bool useOwnFill(int code, std::size_t fill) noexcept;
  // consumeTo across the end of the last refill's bytes.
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
  // What the platform gives back from a refill, held here so that a refill
  // takes the address of no local: a hardened build guards the stack of
  // every function that does, and refills run every 128 bytes.
  int placeCode_ = 0;
  PlaceRead placeRead_;
};

}  // namespace textio
