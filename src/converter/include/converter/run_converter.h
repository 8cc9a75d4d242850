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
//                        listing that cannot be opened, a console that is
//                        the listing's file, a table that cannot be opened or
//                        made, a table whose name leads to the listing's or
//                        the console's file, a table that another process
//                        holds, or one that cannot be emptied: nothing is
//                        printed, and no file is changed (the reader is left
//                        open), except that a table that did not exist may
//                        have been made, empty.
//   kExitIoFailure       a read of the header failed, a read or write-out
//                        failed during the conversion, or the table's close
//                        failed: the table is closed and keeps what reached
//                        it, and nothing is printed. Or the table is complete
//                        and the console's write-out or close failed.
//   kExitNoData          the header scan met the end of the listing before
//                        the count-marker line, or before the header-marker
//                        line after the column block: the table is closed,
//                        empty, and nothing is printed.
//   kExitDone            the conversion ended at the end of the data, at a
//                        token that is no number, or at a value beyond the
//                        doubles; the table is closed, then the name line
//                        is written and console closed.
// Break requests are held back from before the table's close on, and never
// released; until then nothing is placed in console. Stop requests are held
// back (Platform::holdStop) once the table is closed and console can take
// the name line, before it is placed.
int runConverter(textio::Platform& platform, textio::TextWriter& console) noexcept;

}  // namespace converter
