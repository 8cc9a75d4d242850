#include "converter/run_converter.h"

#include "command_line_word.h"
#include "convert_rows.h"
#include "converter_state.h"
#include "scan_header.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/precondition.h"
#include "textio/text_file.h"

namespace converter {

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
  // Creating the table must never empty the listing (a link, or the same
  // file under another name).
  const textio::PlatformName outputName(state.outputName);
  if (platform.isSameFile(state.input.channel(), outputName.chars())) return kExitInputNotOpened;
  // Nor may the name line be written into the listing or the table: standard
  // output redirected to either is refused before either is touched.
  const textio::Channel consoleChannel = console.channel();
  if (platform.isSameFile(consoleChannel, state.input.name()) ||
      platform.isSameFile(consoleChannel, outputName.chars())) {
    return kExitInputNotOpened;
  }

  state.output.create(state.outputName);
  if (textio::ioResult() != 0) return kExitInputNotOpened;
  // A table that did not exist before can still be the standard output's
  // file, when the standard output was closed and the table took its place.
  if (platform.isSameFile(consoleChannel, outputName.chars())) {
    state.output.close();  // empty: nothing has been written to it
    textio::ioResult();
    return kExitInputNotOpened;
  }

  scanHeader(state);
  if (textio::ioResult() != 0) {  // a read of the header failed
    state.output.close();
    textio::ioResult();
    return kExitIoFailure;
  }

  const std::int16_t code = convertRows(state);
  // A token that is no number (106) is an ordinary end of the data; any
  // other code is a failed read, write-out or release. A code still pending
  // would be a failed refill of the end test.
  const bool conversionFailed =
      (code != 0 && code != textio::kIoErrorNotANumber) || textio::ioResult() != 0;
  state.output.close();  // the table keeps what reached it
  if (textio::ioResult() != 0 || conversionFailed) return kExitIoFailure;

  // The table is complete. From here on a break request no longer stops the
  // run: it would end it with the name line in standard output's buffer,
  // which the break handler writes out.
  platform.holdBreak();
  console.writeText(state.outputName);
  console.endLine();
  console.close();
  return textio::ioResult() != 0 ? kExitIoFailure : kExitDone;
}

}  // namespace converter
