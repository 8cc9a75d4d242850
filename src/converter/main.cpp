// The program entry: sets up the standard output and the break request
// around one run of the converter.

#include "converter/converter_state.h"
#include "converter/run_converter.h"
#include "textio/line_text.h"
#include "textio/posix_platform.h"
#include "textio/text_writer.h"

namespace {

// A break request ends the run at once: the standard output is written out
// and closed as at every exit, the table's buffer is left unwritten. The run
// holds break requests back once the table is complete, so this never runs
// after the name line has been placed.
[[noreturn]] void onBreak() {
  textio::standardOutput().close();
  textio::posixPlatform().exitNow(converter::kExitBreak);
}

}  // namespace

int main(int argc, char** argv) {
  textio::posixPlatform().occupyClosedStandardChannels();
  textio::TextWriter& console = textio::standardOutput();
  console.create(textio::LineText());
  textio::posixPlatform().setArguments(argc - 1, argv + 1);
  textio::systemPlatform().setBreakHandler(onBreak);
  const int status = converter::runConverter(textio::systemPlatform(), console);
  if (console.isOpen()) console.close();
  return status;
}
