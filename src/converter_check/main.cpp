// The program entry of the dry run: reads the listing as the converter
// would and writes in words what the converter would do, and why.

#include "check_listing.h"
#include "converter_state.h"
#include "listing_watch.h"
#include "textio/block_platform.h"
#include "textio/io_result.h"
#include "textio/line_text.h"
#include "textio/platform.h"
#include "textio/text_writer.h"
#include "write_report.h"

namespace {

// The listing is read in the converter's large blocks, so that the check
// runs at the converter's reading speed.
textio::BlockPlatform blockPlatform(textio::systemPlatform());
converter_check::ListingWatch listingWatch(blockPlatform);

// A break ends the check at once with the converter's status for it: there
// is nothing to keep, as nothing is written but the report.
[[noreturn]] void onBreak() {
  blockPlatform.exitNow(converter::kExitBreak);
}

}  // namespace

int main(int argc, char** argv) {
  textio::prepareProcess(argc, argv);
  textio::TextWriter& console = textio::standardOutput();
  console.create(textio::LineText());
  blockPlatform.setBreakHandler(onBreak);
  const converter_check::Findings found = converter_check::checkListing(listingWatch);
  converter_check::writeReport(found, console);
  console.close();
  // A report that cannot be written fails as the converter's name line does.
  return textio::ioResult() != 0 ? converter::kExitIoFailure : found.status;
}
