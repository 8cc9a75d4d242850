#pragma once

#include <cstdint>

namespace textio {

// The end mark 1Ah. A 1Ah byte ends the readable text, and a look at the
// end of the text yields it. The same byte stands behind every run of bytes
// that a scan may cross where they stand (behind a read in place, and
// behind the reader's own buffered bytes), so that a scan that stops at the
// end mark, or at any byte up to 20h, stops at the end of the readable bytes
// without a bound: one byte for both, or such a scan would run past them.
inline constexpr std::uint8_t kEofMark = 0x1A;

}  // namespace textio
