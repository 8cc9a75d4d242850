// The program entry: sets up the standard output and the break request
// around one run of the converter.

#include "converter/run_converter.h"
#include "converter_state.h"
#include "textio/block_platform.h"
#include "textio/line_text.h"
#include "textio/platform.h"
#include "textio/text_writer.h"

namespace {

// The run's files see the system through large blocks; the standard output
// goes straight through.
textio::BlockPlatform blockPlatform(textio::systemPlatform());

// A break request ends the run at once: every byte already passed on for
// the table reaches the file, and the table writer's own partial buffer is
// left unwritten. The standard output holds nothing then, so it needs no
// write-out: the run places the name line only once break requests are
// held back, and they are never released.
[[noreturn]] void onBreak() {
  blockPlatform.sendGatheredBytes();
  blockPlatform.exitNow(converter::kExitBreak);
}

// A request to end the process (the stop signals; closing the console)
// keeps what a break keeps: every byte passed on for the table reaches the
// file. The process then ends as that request ends it.
void onStop() {
  blockPlatform.sendGatheredBytes();
}

}  // namespace

int main(int argc, char** argv) {
  textio::prepareProcess(argc, argv);
  textio::TextWriter& console = textio::standardOutput();
  console.create(textio::LineText());
  blockPlatform.setBreakHandler(onBreak);
  blockPlatform.setStopHandler(onStop);
  const int status = converter::runConverter(blockPlatform, console);
  if (console.isOpen()) console.close();
  return status;
}
