#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/text_file.h"

namespace textio {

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
  explicit TextWriter(Platform& platform = systemPlatform()) noexcept : TextFile(platform) {}

  // Creates (or empties) the file name (first 79 characters) for writing; an
  // empty name writes to the standard output. An open writer is closed
  // first. Failure: the platform's code is stored and the writer stays
  // closed. Does not look at pendingIoError, and leaves it as it was on
  // success.
  void create(const LineText& name) noexcept;

  // Appends every character of text; nothing while a code is pending.
  void writeText(const LineText& text) noexcept;
  // Appends one character; nothing while a code is pending.
  void writeChar(char c) noexcept;
  // Appends CR LF; nothing while a code is pending.
  void endLine() noexcept;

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
  // handed stores 101.
  void writeOut() noexcept { writeOutBuffer(); }

  // Whether the channel is a character device (set by create).
  bool isDevice() const noexcept { return isDevice_; }

 private:
  void placeByte(std::uint8_t byte) noexcept {
    buffer_[position_++] = byte;
    if (position_ == kTextBufferSize) writeOutBuffer();
  }
  void endOperation() noexcept {
    if (isDevice_ && pendingIoError == 0) writeOutBuffer();
  }
};

// The process-wide writer on the standard output, on the system platform.
TextWriter& standardOutput() noexcept;

}  // namespace textio
