#pragma once

// One whole run of the converter on an in-memory platform, as the program
// entry makes it, for the tests and fuzz targets that drive the run: the
// console on the standard output, the run, the console closed at the way
// out if it is still open, and the pending code fetched.

#include <string>

#include "converter/run_converter.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/platform.h"
#include "textio/scripted_platform.h"
#include "textio/text_writer.h"

namespace converter {

// What a run leaves behind.
struct RunOutcome {
  int status = -1;
  std::string table;
  bool tableExists = false;
  std::string console;  // the standard output's bytes
  std::string listing;
};

// Runs the converter on system (any platform, with its arguments already
// set) and returns the exit status; no code is pending afterwards.
inline int runAsTheEntryDoes(textio::Platform& system) {
  textio::TextWriter console(system);
  console.create(textio::LineText());
  const int status = runConverter(system, console);
  if (console.isOpen()) console.close();
  (void)textio::ioResult();
  return status;
}

// Runs the converter with the one argument base on system, which is
// platform itself or a layer above it, and fetches base.O, base.CSV and the
// standard output from platform.
inline RunOutcome runOnBase(textio::ScriptedPlatform& platform, const std::string& base,
                            textio::Platform& system) {
  platform.setArguments({base});
  RunOutcome outcome;
  outcome.status = runAsTheEntryDoes(system);
  outcome.table = platform.fileBytes(base + ".CSV");
  outcome.tableExists = platform.hasFile(base + ".CSV");
  outcome.console = platform.standardOutputBytes();
  outcome.listing = platform.fileBytes(base + ".O");
  return outcome;
}
inline RunOutcome runOnBase(textio::ScriptedPlatform& platform, const std::string& base) {
  return runOnBase(platform, base, platform);
}

}  // namespace converter
