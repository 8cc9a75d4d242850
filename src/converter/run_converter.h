#pragma once

#include "textio/platform.h"
#include "textio/text_writer.h"

namespace converter {

// One whole run: takes the base name from the platform's argument text,
// converts BASE.O into BASE.CSV, writes "BASE.CSV" CR LF to console and
// returns the exit status. console must be open already; the caller closes
// it at every way out, and handles break requests.
int runConverter(textio::Platform& platform, textio::TextWriter& console) noexcept;

}  // namespace converter
