#include "converter/run_converter.h"

#include "command_line_word.h"
#include "convert_rows.h"
#include "converter_state.h"
#include "precondition/precondition.h"
#include "scan_header.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/platform.h"
#include "textio/text_file.h"

namespace converter {

namespace {

// Closes the table with break requests held back from before the close on,
// and never released: a table that closes well then always goes on to its
// name line, and a break meanwhile is dropped. Before the hold nothing has
// been placed in console, so a break never cuts off a name line. Returns
// whether the close went well; no code is pending afterwards.
bool closeTable(textio::Platform& platform, ConverterState& state) noexcept {
  platform.holdBreak();
  state.output.close();
  return textio::ioResult() == 0;
}

}  // namespace

int runConverter(textio::Platform& platform, textio::TextWriter& console) noexcept {
  CONVERTER_PRECONDITION(console.isOpen());
  const textio::LineText baseName = commandLineWord(platform.argumentText(), 1);
  if (baseName.empty()) return kExitNoArgument;
  // Longer base names would reach the file system cut short, and from 78
  // characters on the listing and the table would be the same file name.
  if (baseName.length() > kMaxBaseNameLength) return kExitInputNotOpened;

  ConverterState state(platform);
  state.inputName = baseName;
  state.inputName.append(kInputSuffix);
  state.outputName = baseName;
  state.outputName.append(kOutputSuffix);

  state.input.open(state.inputName);
  if (textio::ioResult() != 0) return kExitInputNotOpened;
  // The name line must never go into the listing: a standard output
  // redirected to it is refused before the table is touched.
  const textio::Channel listing = state.input.channel();
  const textio::Channel consoleChannel = console.channel();
  if (platform.isSameFile(consoleChannel, listing)) return kExitInputNotOpened;

  // The table is opened (or made) without emptying it, and whatever file
  // its name led to at that moment is what the identity tests see: the
  // listing (a link, or a name swapped meanwhile) and the standard output's
  // file are refused unchanged. Then the table is taken for this run, so
  // that a second run on the same base name cannot empty it while this one
  // writes it, and only then emptied.
  state.output.create(state.outputName);
  if (textio::ioResult() != 0) return kExitInputNotOpened;
  const textio::Channel table = state.output.channel();
  if (platform.isSameFile(listing, table) || platform.isSameFile(consoleChannel, table) ||
      platform.lockForWriting(table) != 0 || platform.emptyFile(table) != 0) {
    state.output.close();  // nothing has been written to it
    textio::ioResult();
    return kExitInputNotOpened;
  }

  const bool dataFound = scanHeader(state);
  if (textio::ioResult() != 0) {  // a read of the header failed
    closeTable(platform, state);
    return kExitIoFailure;
  }
  if (!dataFound) return closeTable(platform, state) ? kExitNoData : kExitIoFailure;

  const std::int16_t code = convertRows(state);
  // A token that is no number (106) is an ordinary end of the data; any
  // other code is a failed read, write-out or release. A code still pending
  // would be a failed refill of the end test.
  const bool conversionFailed =
      (code != 0 && code != textio::kIoErrorNotANumber) || textio::ioResult() != 0;
  // The table keeps what reached it.
  if (!closeTable(platform, state) || conversionFailed) return kExitIoFailure;

  // A run that prints its name ends with status 0: from the moment the
  // console takes the line, a stop request no longer ends the run. One
  // that comes while the console cannot take it (a full pipe) still does,
  // before any byte of it is written.
  platform.holdStop(consoleChannel);
  console.writeText(state.outputName);
  console.endLine();
  console.close();
  return textio::ioResult() != 0 ? kExitIoFailure : kExitDone;
}

}  // namespace converter
