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

// Tells the watcher, if there is one, what the line just read was.
void show(HeaderScanWatcher* watcher, HeaderLine kind, const textio::LineText& line) noexcept {
  if (watcher != nullptr) watcher->lineRead(kind, line);
}

}  // namespace

bool scanHeader(ConverterState& state, HeaderScanWatcher* watcher) noexcept {
  // Phase 1: up to and including the first line containing the count marker.
  for (;;) {
    state.input.readLine(state.lineBuffer);
    if (findText(kCountMarker, state.lineBuffer) > 0) {
      show(watcher, HeaderLine::kCountMarkerLine, state.lineBuffer);
      break;
    }
    show(watcher, HeaderLine::kPreamble, state.lineBuffer);
    if (inputEndedOrFailed(state.input)) return false;
  }

  // Phase 2: the column block, counted up to and including its empty line.
  // At the end of the input, or with a code pending, a read yields an empty
  // line, so this loop always ends.
  state.columnCount = 0;
  for (;;) {
    state.input.readLine(state.lineBuffer);
    if (state.columnCount < kMaxColumnCount) ++state.columnCount;
    const bool blockEnd = state.lineBuffer.empty();
    show(watcher, blockEnd ? HeaderLine::kBlockEnd : HeaderLine::kBlockLine, state.lineBuffer);
    if (blockEnd) break;
  }

  // Phase 3: up to and including the next line containing a capital X.
  for (;;) {
    state.input.readLine(state.lineBuffer);
    if (findText(kHeaderMarker, state.lineBuffer) > 0) {
      show(watcher, HeaderLine::kHeaderMarkerLine, state.lineBuffer);
      break;
    }
    show(watcher, HeaderLine::kBeforeMarker, state.lineBuffer);
    if (inputEndedOrFailed(state.input)) return false;
  }

  // Phase 4: one extra line for every threshold the count lies above.
  for (const std::int16_t threshold : kExtraLineThresholds) {
    if (state.columnCount > threshold) {
      state.input.readLine(state.lineBuffer);
      show(watcher, HeaderLine::kExtraLine, state.lineBuffer);
    }
  }
  return true;
}

}  // namespace converter
