#include "check_listing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "textio/io_result.h"
#include "textio/scripted_platform.h"

namespace converter_check {
namespace {

using textio::PlatformCall;

// The check opens the listing for reading and nothing else: no file is
// created, locked, emptied or written, whatever the listing holds and
// whether or not a table exists.
TEST(CheckListing, CreatesLocksEmptiesAndWritesNothing) {
  const std::string listings[] = {
      "X ...\r\na\r\n\r\nX\r\n1 2 3 4 5\r\n",  // a whole conversion
      "X ...\r\na\r\n\r\nX\r\n1 1,5\r\n",      // data cut short by a token
      "no markers\r\n",                        // no data section
  };
  for (const std::string& listing : listings) {
    for (const bool tableExists : {false, true}) {
      textio::ioResult();
      textio::ScriptedPlatform platform;
      platform.setArguments({"t"});
      platform.setFile("t.O", listing);
      if (tableExists) platform.setFile("t.CSV", "old");
      ListingWatch watch(platform);
      const Findings found = checkListing(watch);
      EXPECT_EQ(found.names, NameOutcome::kListingOpened);
      EXPECT_EQ(platform.callCount(PlatformCall::kOpenForReading), 1);
      EXPECT_EQ(platform.callCount(PlatformCall::kCreate), 0);
      EXPECT_EQ(platform.callCount(PlatformCall::kLock), 0);
      EXPECT_EQ(platform.callCount(PlatformCall::kEmpty), 0);
      EXPECT_EQ(platform.callCount(PlatformCall::kWrite), 0);
      EXPECT_EQ(platform.hasFile("t.CSV"), tableExists);
      if (tableExists) {
        EXPECT_EQ(platform.fileBytes("t.CSV"), "old");
      }
    }
  }
}

// A failed read of the listing is status 2, as in the converter, whether it
// strikes in the header or in the data.
TEST(CheckListing, AFailedReadIsStatus2) {
  std::string listing = "X ...\r\na\r\n\r\nX\r\n";
  while (listing.size() < 1000) listing += "1.5 2.5\r\n";
  for (const int failingRead : {1, 5}) {
    textio::ioResult();
    textio::ScriptedPlatform platform;
    platform.setArguments({"t"});
    platform.setFile("t.O", listing);
    platform.failCall(PlatformCall::kRead, failingRead, EIO);
    ListingWatch watch(platform);
    const Findings found = checkListing(watch);
    EXPECT_EQ(found.status, 2) << failingRead;
    if (failingRead == 1) {
      EXPECT_NE(found.header.readCode, 0);
    } else {
      EXPECT_EQ(found.data.end, DataEnd::kReadFailed);
      EXPECT_NE(found.data.readCode, 0);
    }
  }
}

}  // namespace
}  // namespace converter_check
