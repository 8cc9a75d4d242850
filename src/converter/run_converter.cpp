#include "converter/run_converter.h"

#include <cstddef>

#include "converter/command_line_word.h"
#include "converter/convert_rows.h"
#include "converter/converter_state.h"
#include "converter/scan_header.h"
#include "textio/io_result.h"
#include "textio/line_text.h"

namespace converter {

namespace {

// A LineText as a NUL-terminated name for the platform.
struct NameBuffer {
  explicit NameBuffer(const textio::LineText& text) noexcept {
    for (std::size_t i = 0; i < text.length(); ++i) chars[i] = text[i];
    chars[text.length()] = '\0';
  }
  char chars[textio::LineText::kMaxLength + 1] = {};
};

}  // namespace

int runConverter(textio::Platform& platform, textio::TextWriter& console) noexcept {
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
  if (platform.isSameFile(state.input.channel(), NameBuffer(state.outputName).chars)) {
    return kExitInputNotOpened;
  }

  state.output.create(state.outputName);
  if (textio::ioResult() != 0) return kExitInputNotOpened;

  scanHeader(state);
  if (textio::ioResult() != 0) {  // a read of the header failed
    state.output.close();
    return kExitIoFailure;
  }

  const std::int16_t code = convertRows(state);
  // A token that is no number (106) is an ordinary end of the data; any
  // other code is a failed read, write-out or release. A code still pending
  // is the failed refill of the end test.
  const bool conversionFailed =
      (code != 0 && code != textio::kIoErrorNotANumber) || textio::ioResult() != 0;
  if (conversionFailed) {
    state.output.close();  // the table keeps what reached it
    return kExitIoFailure;
  }

  console.writeText(state.outputName);
  console.endLine();
  textio::ioResult();  // the console's own failures are not the table's
  state.output.close();
  return textio::ioResult() != 0 ? kExitIoFailure : kExitDone;
}

}  // namespace converter
