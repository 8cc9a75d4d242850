#pragma once

#include <cstdint>

namespace textio {

// Codes that the text layer stores in pendingIoError besides the platform's
// failure codes. The two never meet: the platform's codes lie in a range of
// their own, from kPlatformCodeFirst up (see platformFailureCode).
inline constexpr std::int16_t kIoErrorShortWrite = 101;     // a write-out passed on fewer bytes
inline constexpr std::int16_t kIoErrorFileNotOpen = 103;    // close on a file that is not open
inline constexpr std::int16_t kIoErrorReaderNotOpen = 104;  // input on a reader that is not open
inline constexpr std::int16_t kIoErrorWriterNotOpen = 105;  // output on a writer that is not open
inline constexpr std::int16_t kIoErrorNotANumber = 106;  // readNumber met a token that is no number

// The range of the platform's failure codes: a system's own failure number n
// (errno on POSIX, GetLastError() on Windows) from 1 to
// kPlatformCodeLast - kPlatformCodeFirst - 1 is reported as
// kPlatformCodeFirst + n; every other number, and one that does not say what
// failed (0), is reported as kPlatformCodeLast. So every system failure is a
// positive 16-bit code above the text layer's own codes 101 to 106.
inline constexpr std::int16_t kPlatformCodeFirst = 1000;
inline constexpr std::int16_t kPlatformCodeLast = 32767;  // the largest 16-bit signed value

// The text layer's code for the system's failure number systemCode.
constexpr std::int16_t platformFailureCode(std::uint32_t systemCode) noexcept {
  constexpr std::uint32_t kLargestMapped =
      static_cast<std::uint32_t>(kPlatformCodeLast - kPlatformCodeFirst - 1);
  return systemCode >= 1 && systemCode <= kLargestMapped
             ? static_cast<std::int16_t>(kPlatformCodeFirst + static_cast<std::int32_t>(systemCode))
             : kPlatformCodeLast;
}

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
