// The whole run on an in-memory listing of any bytes, undisturbed and then
// with one platform call failed or cut short. The run always ends with a
// defined status, never changes the listing, and leaves a table that is well
// formed (cells of 24 bytes, rows of columnCount cells ended by CR LF); with a
// fault injected, the table is a prefix of the undisturbed one, and the name
// line is printed if and only if the status is 0.
//
// Input: byte 0 picks the fault (below 0x30: none; otherwise its kind),
// byte 1 the 1-based number of the call it strikes; the rest is the listing.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "converter/run_harness.h"
#include "converter/table_shape.h"
#include "textio/io_result.h"
#include "textio/scripted_platform.h"

namespace {

converter::RunOutcome runOnce(std::string_view listing, int faultKind, int callNumber) {
  textio::ScriptedPlatform platform;
  platform.setFile("f.O", listing);
  switch (faultKind) {
    case 0:
      platform.failCall(textio::PlatformCall::kOpenForReading, callNumber, ENOENT);
      break;
    case 1:
      platform.failCall(textio::PlatformCall::kCreate, callNumber, EACCES);
      break;
    case 2:
      platform.failCall(textio::PlatformCall::kRead, callNumber, EIO);
      break;
    case 3:
      platform.failCall(textio::PlatformCall::kWrite, callNumber, ENOSPC);
      break;
    case 4:
      platform.failCall(textio::PlatformCall::kRelease, callNumber, EIO);
      break;
    case 5:
      platform.shortenWrite(callNumber, 17);
      break;
    default:
      break;
  }
  return converter::runOnBase(platform, "f");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return -1;
  (void)textio::ioResult();
  const std::string_view listing(reinterpret_cast<const char*>(data + 2), size - 2);
  const converter::RunOutcome clean = runOnce(listing, -1, 0);
  // Status 3: the header scan met the end of the listing; the table is empty.
  if (clean.status != 0 && clean.status != 3) std::abort();
  if (!clean.tableExists || clean.console != (clean.status == 0 ? "f.CSV\r\n" : "")) std::abort();
  if (clean.status == 3 && !clean.table.empty()) std::abort();
  if (clean.listing != listing || !converter::isWellFormedTable(clean.table)) std::abort();

  if (data[0] < 0x30) return 0;
  const int faultKind = data[0] % 6;
  const int callNumber = data[1] % 64 + 1;
  const converter::RunOutcome faulty = runOnce(listing, faultKind, callNumber);
  if (faulty.status != 0 && faulty.status != 1 && faulty.status != 2 && faulty.status != 3) {
    std::abort();
  }
  // A fault never turns a listing with data into one without, or back.
  if ((faulty.status == 3 || faulty.status == 0) && faulty.status != clean.status) std::abort();
  if (faulty.listing != listing) std::abort();
  if (faulty.table.size() > clean.table.size() ||
      clean.table.compare(0, faulty.table.size(), faulty.table) != 0) {
    std::abort();
  }
  if (faulty.status == 1 && faulty.tableExists) std::abort();
  if (faulty.status == 0 && faulty.table != clean.table) std::abort();
  // The name line appears if and only if the status is 0.
  if ((faulty.status == 0) != (faulty.console == "f.CSV\r\n")) std::abort();
  if (faulty.status != 0 && !faulty.console.empty()) std::abort();
  return 0;
}
