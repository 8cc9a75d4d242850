#pragma once

#include "textio/platform.h"
#include "textio/text_writer.h"

namespace converter {

// One whole run: takes the base name from the platform's argument text,
// converts BASE.O into BASE.CSV, closes the table, then writes "BASE.CSV"
// CR LF to console and closes it, and returns the exit status. The name
// line is written if and only if the status is kExitDone. console is open
// already; the caller handles break requests, and closes console at
// every way out on which it is still open.
//
// Statuses (see converter_state.h):
//   kExitNoArgument      no word; nothing is opened, created or printed.
//   kExitInputNotOpened  a base name over kMaxBaseNameLength characters, a
//                        listing that cannot be opened, a table name that is
//                        the listing's own file, a console that is the
//                        listing's or the table's file, or a table that
//                        cannot be created; nothing is printed, and no file
//                        is changed (the reader is left open), except a
//                        table created in place of a closed console, which
//                        stays empty.
//   kExitIoFailure       a read of the header failed, a read or write-out
//                        failed during the conversion, or the table's close
//                        failed: the table is closed and keeps what reached
//                        it, and nothing is printed. Or the table is complete
//                        and the console's write-out or close failed.
//   kExitDone            the conversion ended at the end of the data, at a
//                        token that is no number, or at a value beyond the
//                        doubles; the table is closed, then the name line
//                        is written and console closed. Break requests are
//                        held back from the table's successful close on, and
//                        never released.
int runConverter(textio::Platform& platform, textio::TextWriter& console) noexcept;

}  // namespace converter
