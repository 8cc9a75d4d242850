#include "scan_header.h"

#include "find_text.h"
#include "textio/io_result.h"

namespace converter {

namespace {

// Whether a line-by-line search has to give up although the marker was not
// found: the input is exhausted (every further read would yield an empty
// line), or a code is pending (every read yields an empty line and atEnd
// stays false). The code is left pending for the caller.
bool inputEndedOrFailed(textio::TextReader& input) noexcept {
  return input.atEnd() || textio::pendingIoError != 0;
}

}  // namespace

bool scanHeader(ConverterState& state) noexcept {
  // Phase 1: up to and including the first line containing the count marker.
  for (;;) {
    state.input.readLine(state.lineBuffer);
    if (findText(kCountMarker, state.lineBuffer) > 0) break;
    if (inputEndedOrFailed(state.input)) return false;
  }

  // Phase 2: the column block, counted up to and including its empty line.
  // At the end of the input, or with a code pending, a read yields an empty
  // line, so this loop always ends.
  state.columnCount = 0;
  for (;;) {
    state.input.readLine(state.lineBuffer);
    if (state.columnCount < kMaxColumnCount) ++state.columnCount;
    if (state.lineBuffer.empty()) break;
  }

  // Phase 3: up to and including the next line containing a capital X.
  for (;;) {
    state.input.readLine(state.lineBuffer);
    if (findText(kHeaderMarker, state.lineBuffer) > 0) break;
    if (inputEndedOrFailed(state.input)) return false;
  }

  // Phase 4: one extra line for every threshold the count lies above.
  for (const std::int16_t threshold : kExtraLineThresholds) {
    if (state.columnCount > threshold) state.input.readLine(state.lineBuffer);
  }
  return true;
}

}  // namespace converter
