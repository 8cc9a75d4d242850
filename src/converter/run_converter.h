#pragma once

#include "textio/platform.h"
#include "textio/text_writer.h"

namespace converter {

// One whole run: takes the base name from the platform's argument text,
// converts BASE.O into BASE.CSV, writes "BASE.CSV" CR LF to console and
// returns the exit status. console must be open already; the caller closes
// it at every way out, and handles break requests.
//
// Statuses (see converter_state.h):
//   kExitNoArgument      no word; nothing is opened, created or printed.
//   kExitInputNotOpened  a base name over kMaxBaseNameLength characters, a
//                        listing that cannot be opened, a table name that is
//                        the listing's own file, or a table that cannot be
//                        created; nothing is printed, and no file is changed
//                        (the reader is left open).
//   kExitIoFailure       a read of the header failed, a read or write-out
//                        failed during the conversion (no name line), or the
//                        table's close failed (after the name line). The
//                        table is closed and keeps what reached it.
//   kExitDone            the conversion ended at the end of the data, at a
//                        token that is no number, or at a value beyond the
//                        doubles; the name line is written and the table
//                        closed. Codes the console leaves are dropped.
int runConverter(textio::Platform& platform, textio::TextWriter& console) noexcept;

}  // namespace converter
