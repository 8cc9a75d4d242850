// The program entry: sets up the standard output and the break request
// around one run of the converter.

#include <exception>

#include "converter/converter_state.h"
#include "converter/run_converter.h"
#include "textio/line_text.h"
#include "textio/platform.h"
#include "textio/text_writer.h"

namespace {

// A break request ends the run at once: the standard output is written out
// and closed as at every exit, the table's buffer is left unwritten.
[[noreturn]] void onBreak() {
  textio::standardOutput().close();
  textio::systemPlatform().exitNow(converter::kExitBreak);
  // exitNow never returns, but a call through the interface does not show
  // the compiler that it cannot.
  std::terminate();
}

}  // namespace

int main(int argc, char** argv) {
  textio::TextWriter& console = textio::standardOutput();
  console.create(textio::LineText());
  textio::takeProgramArguments(argc, argv);
  textio::systemPlatform().setBreakHandler(onBreak);
  const int status = converter::runConverter(textio::systemPlatform(), console);
  console.close();
  return status;
}
