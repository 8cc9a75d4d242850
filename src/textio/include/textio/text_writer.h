#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "precondition/precondition.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/text_file.h"

namespace textio {

// The bytes of the line end that endLine writes: CR LF.
inline constexpr std::size_t kLineEndBytes = 2;

// A buffered byte writer of a text file or of the standard output. Bytes go
// out unchanged; the line end is CR LF. On a file the buffer is written out
// when its 128th byte is placed and at close(); on a character device at the
// end of every operation as well.
//
// Once a write-out has failed or fallen short, the writer passes nothing more
// to the platform until it is created anew, so the file always holds a prefix
// of what was written to the writer.
//
// Invariant between operations: 0 <= position_ <= 127.
class TextWriter : public TextFile {
 public:
  explicit TextWriter(Platform& platform) noexcept : TextFile(platform) {}

  // Opens the file name (first 79 characters) for writing, or makes it; an
  // existing file is not emptied here (Platform::emptyFile does that once
  // the owner knows which file the name led to). An empty name writes to
  // the standard output. An open writer is closed first. Failure: the
  // platform's code is stored and the writer stays closed. Does not look at
  // pendingIoError, and leaves it as it was on success.
  void create(const LineText& name) noexcept;

  // Appends every character of text; nothing while a code is pending.
  void writeText(const LineText& text) noexcept {
    if (!checkWrite()) return;
    const std::size_t count = text.length();
    if (count <= kBufferSlack) {
      // A short text (a cell of the table is 23 characters) is copied as
      // one block of fixed size; the bytes it puts after the text are never
      // written out, and the next bytes placed replace them.
      const std::size_t end = position_ + count;
      std::memcpy(place_ + position_, text.data(), kBufferSlack);
      position_ = end;
      if (end >= kTextBufferSize) handOverPast(end);
    } else {
      placeAcrossWriteOuts(text.data(), count);
    }
    endOperation();
  }
  // Appends every character of text, then c: the same bytes, write-outs and
  // codes as writeText(text) followed by writeChar(c). On a file, when both
  // fit in front of the buffer's 128th byte (so that neither operation would
  // write out), they go in as one block copy under one guard.
  void writeTextThenChar(const LineText& text, char c) noexcept {
    if (pendingIoError == 0 && placeTextThenCharShort(text, c)) return;
    writeTextThenCharAcross(text, c);
  }
  // writeTextThenChar for a caller that knows that no code is pending, which
  // spares the guard's test on the short way. Returns whether no code is
  // pending afterwards.
  bool writeTextThenCharClear(const LineText& text, char c) noexcept {
    CONVERTER_PRECONDITION(pendingIoError == 0);
    if (placeTextThenCharShort(text, c)) return true;
    writeTextThenCharAcross(text, c);
    return pendingIoError == 0;
  }
  // Where a caller may build the next bytes to write, in place, to spare
  // their copy: kBufferSlack bytes, inside the writer's buffer or the
  // platform's room, whatever the writer's state. Bytes built there are
  // written only when placeBuiltTextThenCharClear places them; until then
  // they are no output, and any other operation may replace them. Valid
  // until the next operation on the writer.
  char* buildPlace() noexcept { return reinterpret_cast<char*>(place_ + position_); }
  // For a caller that knows that no code is pending: the count + 1 bytes
  // built at buildPlace() are placed, with the same bytes, write-outs and
  // codes as writeText of the first count of them followed by writeChar of
  // the last. On a file, when they fit in front of the buffer's 128th byte,
  // nothing but the position moves. Returns whether no code is pending
  // afterwards. Domain: count < kBufferSlack.
  bool placeBuiltTextThenCharClear(std::size_t count) noexcept {
    CONVERTER_PRECONDITION(pendingIoError == 0 && count < kBufferSlack);
    const std::size_t end = position_ + count + 1;
    if (end <= fastEnd_) [[likely]] {
      position_ = end;
      return true;
    }
    placeBuiltTextThenCharAcross(count);
    return pendingIoError == 0;
  }
  // Appends one character; nothing while a code is pending.
  void writeChar(char c) noexcept {
    if (!checkWrite()) return;
    placeByte(static_cast<std::uint8_t>(c));
    endOperation();
  }
  // Appends CR LF; nothing while a code is pending.
  void endLine() noexcept {
    if (pendingIoError == 0 && placeLineEndShort()) return;
    endLineAcross();
  }
  // endLine for a caller that knows that no code is pending. Returns whether
  // no code is pending afterwards.
  bool endLineClear() noexcept {
    CONVERTER_PRECONDITION(pendingIoError == 0);
    if (placeLineEndShort()) return true;
    endLineAcross();
    return pendingIoError == 0;
  }

  // Closes the file. Not open: stores 103. First hands the buffered bytes to
  // the platform, even while a code is pending; then releases the channel
  // unless it is the standard output (a failed release stores its code). The
  // writer is closed afterwards in every case. Does not look at
  // pendingIoError first.
  void close() noexcept {
    if (!checkClose()) return;
    handOverBuffer();
    releaseChannel();
    useOwnBuffer();
  }

 private:
  // The block copies of writeText and writeTextThenChar read kBufferSlack
  // bytes from a text's own storage, whatever its length, and write them at
  // position_ <= 127, inside the buffer and its slack.
  static_assert(kBufferSlack <= LineText::storageSize());
  static_assert(kTextBufferSize - 1 + kBufferSlack <= sizeof(buffer_));
  static_assert(kBufferSlack <= kWritePlaceSlack);

  // The guard of every output operation: false if a code is pending; stores
  // 105 and returns false if the writer is not open; true otherwise.
  bool checkWrite() noexcept {
    if (pendingIoError != 0) return false;
    if (state_ != State::kOpenForWriting) {
      storeIoError(kIoErrorWriterNotOpen);
      return false;
    }
    return true;
  }

  // Hands the buffered bytes to the platform and empties the buffer whatever
  // the outcome. A failure stores its code; on a file, fewer bytes taken than
  // handed stores 101. After a failed or short hand-over nothing more
  // reaches the platform, so the file keeps a prefix of what was written to
  // the writer. Then the buffer moves to the room the platform offers for
  // the next write-out, or back to the writer's own.
  void handOverBuffer() noexcept;
  // The outcome of handing count bytes at place_ to the platform, which
  // returned code and took taken of them: the failure rules of
  // handOverBuffer, then placeNext.
  void settleHandOver(std::size_t count, int code, std::size_t taken) noexcept;
  // Moves the buffer, after handedOver bytes were handed over, to the room
  // the platform offers for the next write-out (none after a failed or short
  // hand-over), or to the writer's own buffer.
  void placeNext(std::size_t handedOver) noexcept;
  void useOwnRoom() noexcept {
    place_ = buffer_;
    room_ = 0;
  }
  // The writer's own buffer, and no room for fast operations: while closed.
  void useOwnBuffer() noexcept {
    useOwnRoom();
    fastEnd_ = 0;
  }
  // The short ways of writeTextThenChar and endLine, once the guard has
  // passed: on a file, where the bytes fit in front of the buffer's 128th
  // (so that nothing is written out), they are placed and true returned;
  // otherwise nothing is placed.
  bool placeTextThenCharShort(const LineText& text, char c) noexcept {
    const std::size_t count = text.length();
    const std::size_t position = position_;
    if (count > kBufferSlack || position + count >= fastEnd_) return false;
    // The stores go through a byte pointer, which may alias any member:
    // the members are read once, in front of them.
    std::uint8_t* const at = place_ + position;
    std::memcpy(at, text.data(), kBufferSlack);
    at[count] = static_cast<std::uint8_t>(c);
    position_ = position + count + 1;
    return true;
  }
  bool placeLineEndShort() noexcept {
    const std::size_t position = position_;
    if (position + 1 >= fastEnd_) return false;
    std::uint8_t* const at = place_ + position;
    at[0] = 0x0D;  // CR
    at[1] = 0x0A;  // LF
    position_ = position + kLineEndBytes;
    return true;
  }
  // The long ways of writeTextThenChar and endLine, out of line, so that
  // their callers' loops keep only the short ways.
  void writeTextThenCharAcross(const LineText& text, char c) noexcept;
  // The long way of placeBuiltTextThenCharClear, also the end of
  // writeTextThenCharAcross on a file once it has copied the bytes in place
  // (there count <= kBufferSlack).
  void placeBuiltTextThenCharAcross(std::size_t count) noexcept;
  void endLineAcross() noexcept;
  // Places count bytes from chars, handing the buffer over each time its
  // 128th byte is placed; a failed hand-over leaves its code stored and the
  // remaining bytes are still placed.
  void placeAcrossWriteOuts(const char* chars, std::size_t count) noexcept;
  // After a block copy that placed bytes up to end (kTextBufferSize <= end
  // <= kTextBufferSize + kBufferSlack) at place_: the full buffer is
  // handed over, and the bytes placed behind its 128th move to the front of
  // the next buffer, unless it starts right there.
  void handOverPast(std::size_t end) noexcept;
  // handOverPast in the common case: the buffer is built in the platform's
  // room with a full write-out's room behind it (room_ is 0 in the own
  // buffer and after a failed hand-over), where the bytes behind the 128th
  // already stand. Taken whole, nothing but the room moves; any other
  // outcome takes the general rules, out of line.
  void handOverFullInRoom(std::size_t end) noexcept {
    CONVERTER_PRECONDITION(room_ >= 2 * kTextBufferSize && end >= kTextBufferSize &&
                           end <= kTextBufferSize + kBufferSlack);
    std::uint8_t* const full = place_;
    position_ = end - kTextBufferSize;
    std::size_t taken = 0;
    const int code = platform_->write(channel_, full, kTextBufferSize, taken);
    if (code == 0 && taken == kTextBufferSize) [[likely]] {
      place_ = full + kTextBufferSize;
      room_ -= kTextBufferSize;
      return;
    }
    settleHandOverInRoom(full, code, taken);
  }
  // The rest of handOverFullInRoom when the platform failed or fell short.
  void settleHandOverInRoom(const std::uint8_t* full, int code, std::size_t taken) noexcept;
  // After the full buffer at full was handed over: the bytes placed behind
  // its 128th move to the front of the next buffer, unless it starts there.
  void moveBytesPast(const std::uint8_t* full) noexcept {
    if (place_ != full + kTextBufferSize) std::memcpy(place_, full + kTextBufferSize, kBufferSlack);
  }
  void placeByte(std::uint8_t byte) noexcept {
    const std::size_t position = position_ + 1;
    place_[position - 1] = byte;
    position_ = position;
    if (position == kTextBufferSize) handOverBuffer();
  }
  void endOperation() noexcept {
    if (isDevice_ && pendingIoError == 0) handOverBuffer();
  }

  std::size_t position_ = 0;     // the bytes built at place_ for the next write-out
  bool isDevice_ = false;        // the channel is a character device (set by create)
  bool handOverFailed_ = false;  // a hand-over failed or fell short: pass nothing more
  // Where the buffered bytes are built: the writer's own buffer, or room of
  // kTextBufferSize + kBufferSlack bytes that the platform gave with
  // writePlace, so that a write-out is taken without a copy.
  std::uint8_t* place_ = buffer_;
  std::size_t room_ = 0;      // the bytes of the platform's room from place_; 0 in the own buffer
  bool roomOffered_ = false;  // the platform had room for the channel when it was created
  // kTextBufferSize - 1 while open on a file, else 0: writeTextThenChar and
  // endLine take their short way while the bytes they place end in front of
  // it, so that one test stands for the guard, the device test and the
  // write-out test.
  std::size_t fastEnd_ = 0;
};

// The process-wide writer on the standard output, on the system platform.
TextWriter& standardOutput() noexcept;

}  // namespace textio
