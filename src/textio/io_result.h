#pragma once

#include <cstdint>

namespace textio {

// Codes that the text layer stores in pendingIoError besides the platform's
// own failure codes (which are the positive errno values).
inline constexpr std::int16_t kIoErrorShortWrite = 101;     // a write-out passed on fewer bytes
inline constexpr std::int16_t kIoErrorFileNotOpen = 103;    // close on a file that is not open
inline constexpr std::int16_t kIoErrorReaderNotOpen = 104;  // input on a reader that is not open
inline constexpr std::int16_t kIoErrorWriterNotOpen = 105;  // output on a writer that is not open
inline constexpr std::int16_t kIoErrorNotANumber = 106;  // readNumber met a token that is no number

// The process-wide sticky failure code of the text layer: 0 when nothing is
// pending, otherwise the positive code of the latest failure. A failing
// operation replaces whatever is pending; only ioResult() sets it back to 0.
extern std::int16_t pendingIoError;

// Stores a failure code (code > 0), replacing any pending one.
inline void storeIoError(std::int16_t code) noexcept {
  pendingIoError = code;
}

// Returns the pending code (0 if none) and resets it to 0.
inline std::int16_t ioResult() noexcept {
  const std::int16_t code = pendingIoError;
  pendingIoError = 0;
  return code;
}

}  // namespace textio
