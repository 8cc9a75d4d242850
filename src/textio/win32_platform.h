#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/platform.h"

namespace textio {

// The Win32 implementation of Platform: file handles, wide-character system
// calls, Ctrl+C and Ctrl+Break as the break request, the console's close,
// logoff and shutdown events as stop requests.
//
// Names arrive as UTF-8 and reach the system as UTF-16; a name that is not
// valid UTF-8 fails with a code, so do names too long for the system.
// Every failure is GetLastError() through platformFailureCode. A channel is a
// handle; the system keeps handle values within 32 bits, so they fit.
class Win32Platform final : public Platform {
 public:
  // Never lets a device failure (a drive not ready) open a dialog: the call
  // fails with a code instead.
  Win32Platform() noexcept;
  // The argument text points into the object itself.
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // Takes the argument text from the raw command line: what follows the
  // program's name. The name is skipped as the C runtime skips it: up to the
  // first blank or tab outside double quotes, each double quote switching
  // between outside and inside; backslashes are ordinary characters there.
  // The text after it is kept as it stands (converted to UTF-8), quotes
  // included, and no more than kMaxCommandUnits UTF-16 units of it.
  void setCommandLine(const wchar_t* commandLine) noexcept;

  // Shared for reading, writing and deleting: others may go on writing the
  // listing while it is read.
  int openForReading(const char* name, Channel& channel) noexcept override;
  // OPEN_ALWAYS, shared for reading alone.
  int createForWriting(const char* name, Channel& channel) noexcept override;
  // Nothing more to take: createForWriting's sharing holds the file.
  int lockForWriting(Channel channel) noexcept override;
  // cutBack to length 0.
  int emptyFile(Channel channel) noexcept override;
  // SetEndOfFile at offset length of a disk file; acts on no break or stop
  // request, so that a handler that sends the gathered bytes may cut the
  // table too. Writes are positioned (writeAt), so the file pointer it moves
  // is no one's.
  int cutBack(Channel channel, std::uint64_t length) noexcept override;
  // A pipe whose writer has gone away is the end of the data, not a failure.
  int read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
           std::size_t& delivered) noexcept override;
  int write(Channel channel, const std::uint8_t* bytes, std::size_t count,
            std::size_t& taken) noexcept override;
  // WriteFile at the offset given in an OVERLAPPED structure.
  int writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
              std::size_t& taken) noexcept override;
  // GetFileAttributesW of the name and of its folder. An existing file is
  // opened for reading for a moment, shared for reading and deleting but
  // not writing, which fails exactly when another program has it open for
  // writing (or open without sharing reading), as a run's opening of its
  // table would, and is released at once; while it is open, a program that
  // opens the file for writing is refused. A missing file's folder is known
  // to exist, not whether it takes new files. The holder is never known.
  FileLook lookAtFile(const char* name, Channel compared) noexcept override;
  int release(Channel channel) noexcept override;
  bool isCharacterDevice(Channel channel) noexcept override;
  bool isRegularFile(Channel channel) noexcept override;
  // By volume serial number and file index (GetFileInformationByHandle).
  bool isSameFile(Channel one, Channel other) noexcept override;
  Channel standardInput() noexcept override;
  Channel standardOutput() noexcept override;
  ArgumentText argumentText() noexcept override;
  // Installs the console control handler for Ctrl+C and Ctrl+Break, and
  // makes the calling thread the run's thread. The handler records the
  // request and cancels a read or write that the run's thread waits in
  // (CancelSynchronousIo); the run's thread runs onBreak at its next call of
  // this platform (read, write, writeAt, release, lockForWriting, emptyFile,
  // holdBreak, releaseBreak), and a cancelled read or write counts as such a
  // call. A run that has not taken the request within 2 seconds waits in a
  // call that no cancel wakes: the handler then runs onBreak itself, and a
  // write of onBreak to the channel that the run waits in fails at once
  // instead of waiting behind it. While the break is held the request waits
  // for releaseBreak.
  void setBreakHandler(void (*onBreak)()) noexcept override;
  // The same handler for the close, logoff and shutdown events, whether the
  // break is held or not: the run's thread runs onStop at its next call of
  // this platform and then waits; the handler waits for that, at most 4
  // seconds (the system allows a close event 5), runs onStop itself as for
  // a break when the run has not taken the request within 2, and returns
  // FALSE, so that the system ends the process as it would have.
  void setStopHandler(void (*onStop)()) noexcept override;
  void holdBreak() noexcept override;
  // A request held back meanwhile runs the break handler here.
  void releaseBreak() noexcept override;
  [[noreturn]] void exitNow(int status) noexcept override;

  // The longest command line the system passes on, in UTF-16 units.
  static constexpr std::size_t kMaxCommandUnits = 32767;

 private:
  // Each UTF-16 unit becomes at most three UTF-8 bytes (a pair of surrogates
  // four), and one byte holds the terminating NUL.
  char commandText_[3 * kMaxCommandUnits + 1] = {};
  const char* commandWords_[1] = {commandText_};
};

// The one Win32Platform of the process; systemPlatform() returns it on Windows.
Win32Platform& win32Platform() noexcept;

}  // namespace textio
