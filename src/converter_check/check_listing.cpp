#include "check_listing.h"

#include <string_view>

#include "command_line_word.h"
#include "convert_rows.h"
#include "converter_state.h"
#include "numtext/format_scientific.h"
#include "read_value.h"
#include "scan_header.h"
#include "textio/io_result.h"
#include "textio/text_file.h"
#include "textio/text_writer.h"

namespace converter_check {

namespace {

using converter::HeaderLine;

// The bytes a table cell takes (its text and its terminator), and a row end.
constexpr std::uint64_t kCellBytes =
    static_cast<std::uint64_t>(numtext::kCellWidth) + sizeof(converter::kCellTerminator);
constexpr std::uint64_t kRowEndBytes = textio::kLineEndBytes;
constexpr std::string_view kSmallInputSuffix = ".o";

// Takes note of the header lines as the scan reads them: their numbers
// follow from where the reader stands, and a read that consumes nothing is
// one at the end of the listing, which is no line.
class HeaderNotes final : public converter::HeaderScanWatcher {
 public:
  HeaderNotes(const ListingWatch& watch, const textio::TextReader& reader,
              HeaderFacts& facts) noexcept
      : watch_(watch), reader_(reader), facts_(facts) {}

  void lineRead(HeaderLine kind, const textio::LineText& line) noexcept override {
    const std::uint64_t offset = watch_.offsetOf(reader_);
    const bool real = offset != offset_;
    offset_ = offset;
    if (real) ++lineNumber_;
    switch (kind) {
      case HeaderLine::kPreamble:
        if (real) ++facts_.linesBefore;
        break;
      case HeaderLine::kCountMarkerLine:
        facts_.countMarkerLine = lineNumber_;
        facts_.countMarkerText = line;
        break;
      case HeaderLine::kBlockLine:
        if (facts_.blockLines++ == 0) facts_.blockFirstLine = lineNumber_;
        break;
      case HeaderLine::kBlockEnd:
        if (facts_.blockFirstLine == 0) facts_.blockFirstLine = lineNumber_;
        facts_.blockEndedAtEnd = !real;
        break;
      case HeaderLine::kBeforeMarker:
        if (real) ++facts_.linesBeforeMarker;
        break;
      case HeaderLine::kHeaderMarkerLine:
        facts_.headerMarkerLine = lineNumber_;
        facts_.headerMarkerText = line;
        break;
      case HeaderLine::kExtraLine:
        ++facts_.extraLines;
        if (real) ++facts_.extraLinesRead;
        break;
    }
  }

 private:
  const ListingWatch& watch_;
  const textio::TextReader& reader_;
  HeaderFacts& facts_;
  std::uint64_t offset_ = 0;
  std::uint64_t lineNumber_ = 0;
};

// The token whose last byte lies right before end: its place, its first
// bytes (at most a line's worth) and its length, as far as the kept bytes
// reach back.
void noteTokenBefore(const ListingWatch& watch, std::uint64_t end, std::uint64_t dataBegin,
                     DataFacts& data) noexcept {
  const std::uint64_t floor = watch.keptFrom() > dataBegin ? watch.keptFrom() : dataBegin;
  std::uint64_t start = end;
  while (start > floor && watch.byteAt(start - 1) > 0x20) --start;
  data.tokenCut = start == watch.keptFrom() && start > dataBegin && watch.byteBeforeKept() > 0x20;
  data.tokenPlace = watch.placeOf(start);
  data.tokenLength = end - start;
  data.tokenText.clear();
  for (std::uint64_t at = start; at < end && !data.tokenText.full(); ++at) {
    data.tokenText.append(static_cast<char>(watch.byteAt(at)));
  }
}

// The length of the base name's last part, after its last folder separator.
std::size_t ownNameLength(const textio::LineText& name) noexcept {
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.length(); ++i) {
    const char c = name[i];
    if (c == '/' || c == '\\') start = i + 1;
  }
  return name.length() - start;
}

bool endsWith(const textio::LineText& name, std::string_view suffix) noexcept {
  const std::string_view text = name.view();
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The name as the platform takes it, for lookAtFile.
textio::FileLook lookAt(textio::Platform& platform, const textio::LineText& name,
                        textio::Channel compared) noexcept {
  const textio::PlatformName kept(name);
  return platform.lookAtFile(kept.chars(), compared);
}

// Whether a run could take the table as the look found it.
bool tableRefused(const textio::FileLook& look) noexcept {
  using Kind = textio::FileLook::Kind;
  switch (look.kind) {
    case Kind::kMissing:
      return !look.folderTakesFiles;
    case Kind::kFile:
    case Kind::kDevice:
      return look.sameAsChannel || look.held || !look.writable;
    case Kind::kDirectory:
    case Kind::kUnknown:
      return true;
  }
  return true;
}

// The row conversion's loop without its cells: the same reads, the same end
// and error tests in the same order, counting the values it would write.
void readData(ListingWatch& watch, converter::ConverterState& state, DataFacts& data) noexcept {
  textio::TextReader& input = state.input;
  std::int16_t code = 0;
  bool ended = false;
  for (;;) {
    const ValueRead read = readValue(input);
    if (read.lookMayEnd) {
      ended = input.atEnd();
      if (ended) break;
      code = textio::ioResult();
      if (code > 0) break;
    }
    if (!read.finite) break;
    ++data.values;
  }
  data.endOffset = watch.offsetOf(input);
  data.endPlace = watch.placeOf(data.endOffset);
  // A code still pending is a refill of the end test that failed.
  const std::int16_t pending = textio::ioResult();
  if (code == textio::kIoErrorNotANumber) {
    data.end = DataEnd::kNotANumber;
  } else if (code != 0 || pending != 0) {
    data.end = DataEnd::kReadFailed;
    data.readCode = code != 0 ? code : pending;
    return;
  } else if (!ended) {
    data.end = DataEnd::kBeyondDouble;
  } else {
    const bool markNext = input.bufferedCount() != 0 && *input.scanView().begin == textio::kEofMark;
    data.end = markNext ? DataEnd::kEndMark : DataEnd::kEndOfListing;
    // A token right before the end was read but is not written.
    data.droppedAtEnd = data.endOffset > data.beginOffset && data.endOffset > watch.keptFrom() &&
                        watch.byteAt(data.endOffset - 1) > 0x20;
    if (!data.droppedAtEnd) return;
  }
  noteTokenBefore(watch, data.endOffset, data.beginOffset, data);
}

// Reads on, after the verdict, until the first kLineEndSpan bytes have been
// seen or the readable text ends, so that their line ends are all counted.
void readLineEndSpan(ListingWatch& watch, textio::TextReader& input) noexcept {
  textio::LineText line;
  while (watch.delivered() < kLineEndSpan && !input.atEnd() && textio::pendingIoError == 0) {
    input.readLine(line);
  }
  textio::ioResult();
}

}  // namespace

Findings checkListing(ListingWatch& watch) noexcept {
  Findings found;
  found.baseName = converter::commandLineWord(watch.argumentText(), 1);
  if (found.baseName.empty()) {
    found.status = converter::kExitNoArgument;
    return found;
  }
  found.ownNameLength = ownNameLength(found.baseName);
  found.inputName = found.baseName;
  found.inputName.append(converter::kInputSuffix);
  found.outputName = found.baseName;
  found.outputName.append(converter::kOutputSuffix);
  if (found.baseName.length() > converter::kMaxBaseNameLength) {
    found.names = NameOutcome::kTooLong;
    found.status = converter::kExitInputNotOpened;
    return found;
  }

  converter::ConverterState state(watch);
  state.input.open(found.inputName);
  found.listingCode = textio::ioResult();
  if (found.listingCode != 0) {
    found.names = NameOutcome::kListingNotOpened;
    found.status = converter::kExitInputNotOpened;
    constexpr textio::Channel kNoChannel = -1;
    found.listingLook = lookAt(watch, found.inputName, kNoChannel);
    found.endsWithSuffix = endsWith(found.baseName, converter::kInputSuffix) ||
                           endsWith(found.baseName, kSmallInputSuffix);
    found.baseLook = lookAt(watch, found.baseName, kNoChannel);
    found.smallSuffixName = found.baseName;
    found.smallSuffixName.append(kSmallInputSuffix);
    found.smallSuffixLook = lookAt(watch, found.smallSuffixName, kNoChannel);
    return found;
  }
  found.names = NameOutcome::kListingOpened;
  watch.watch(state.input.channel());
  found.tableLook = lookAt(watch, found.outputName, state.input.channel());
  found.tableRefused = tableRefused(found.tableLook);

  HeaderNotes notes(watch, state.input, found.header);
  found.header.dataFound = converter::scanHeader(state, &notes);
  found.header.columnCount = state.columnCount;
  found.header.readCode = textio::ioResult();
  if (found.header.readCode != 0) {
    found.header.dataFound = false;
    found.status = converter::kExitIoFailure;
  } else if (!found.header.dataFound) {
    found.status = converter::kExitNoData;
  } else {
    found.data.beginOffset = watch.offsetOf(state.input);
    found.data.begin = watch.placeOf(found.data.beginOffset);
    readData(watch, state, found.data);
    if (found.data.end == DataEnd::kReadFailed) {
      found.status = converter::kExitIoFailure;
    } else {
      const auto columns = static_cast<std::uint64_t>(state.columnCount);
      const std::uint64_t rows = found.data.values / columns;
      const std::uint64_t shortRow = found.data.values % columns;
      found.tableBytes = rows * (columns * kCellBytes + kRowEndBytes) + shortRow * kCellBytes;
      found.status = converter::kExitDone;
    }
  }
  // The table is taken before the listing is read: a refusal comes first.
  if (found.tableRefused) found.status = converter::kExitInputNotOpened;

  readLineEndSpan(watch, state.input);
  found.lineEnds = watch.lineEnds();
  // The line ends are counted up to a 1Ah mark, and so are the bytes told.
  found.lineEndBytes = watch.sawEndMark()                 ? watch.endMarkOffset()
                       : watch.delivered() < kLineEndSpan ? watch.delivered()
                                                          : kLineEndSpan;
  return found;
}

}  // namespace converter_check
