#pragma once

// An in-memory Platform for tests and fuzz targets: files live in a map from
// name to bytes, the standard output is a byte string that can be read back,
// and any call can be made to fail or fall short on purpose.
//
// Typical use:
//
//   textio::ScriptedPlatform platform;
//   platform.setFile("data.O", "1 2 3\r\n");
//   platform.failCall(textio::PlatformCall::kWrite, 2, EIO);  // 2nd write fails
//   textio::TextWriter writer(platform);
//   ...
//   EXPECT_EQ(platform.fileBytes("data.CSV"), "...");
//
// Rules of the double:
// - Channels: 0 is the standard input, 1 the standard output; every open or
//   create hands out a new channel number from 3 on. A channel reads or writes
//   the current bytes of its file by name at its own offset, so bytes added
//   with setFile() after the end was reached are delivered by the next read.
//   writeAt writes at the offset given (the gap, if any, filled with NULs)
//   and leaves the channel's own offset alone; it is counted, fails and is
//   logged as a write (PlatformCall::kWrite).
// - openForReading fails with ENOENT for a name that has no file; create
//   makes the file or opens it as it is, emptyFile empties it and cutBack
//   shortens it. A name
//   added with addLink is another name of a file: every call on it reaches
//   that file. release of a channel that is not open gives EBADF.
// - Calls are counted per kind, 1-based, over the platform's whole life; an
//   injected failure or short write is keyed to that count. A failed call
//   changes nothing (a failed release still frees the channel, as on POSIX).
// - exitNow writes "ScriptedPlatform::exitNow(<status>)" to stderr and ends
//   the test program with std::_Exit(status); use it only inside a death test
//   (EXPECT_EXIT(..., testing::ExitedWithCode(255), "exitNow\\(255\\)")).
// Test code only: it allocates freely and is not meant to be fast.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/platform.h"

namespace textio {

// The kinds of call that can be counted and made to fail.
enum class PlatformCall : std::uint8_t {
  kOpenForReading,
  kCreate,
  kRead,
  kWrite,
  kRelease,
  kLock,
  kEmpty,
  kCut
};
inline constexpr std::size_t kPlatformCallKinds = 8;

class ScriptedPlatform final : public Platform {
 public:
  static constexpr Channel kStandardInputChannel = 0;
  static constexpr Channel kStandardOutputChannel = 1;

  // One call of write or writeAt, in the order made.
  struct WriteRecord {
    std::string target;    // the file's name; empty for the standard output
    std::size_t handed;    // bytes handed to the call
    std::size_t taken;     // bytes the call reported taken (0 when it failed)
    int code;              // 0, or the injected failure code
    std::uint64_t offset;  // where in the file the bytes went (or would have)
  };

  ScriptedPlatform() = default;

  // --- files
  // Makes the file name hold exactly bytes (creating it if needed).
  void setFile(const std::string& name, std::string_view bytes);
  // Appends bytes to the file name (creating it if needed).
  void appendToFile(const std::string& name, std::string_view bytes);
  void removeFile(const std::string& name);
  bool hasFile(const std::string& name) const;
  // The bytes of the file name; empty when there is no such file.
  std::string fileBytes(const std::string& name) const;
  // Marks the file name (existing or not yet created) as a character device.
  void setCharacterDevice(const std::string& name, bool isDevice = true);
  // Marks the file name as a pipe or FIFO: neither a device nor a regular file.
  void setPipe(const std::string& name) { pipes_.insert(name); }
  // Makes name another name of target's file, as a hard or symbolic link
  // does: whatever was under name before is gone. A file opened through
  // either name is the same file for isSameFile.
  void addLink(const std::string& name, const std::string& target);

  // --- standard channels
  void setStandardInput(std::string_view bytes);
  void setStandardOutputIsDevice(bool isDevice) { standardOutputIsDevice_ = isDevice; }
  // Makes the standard output the file name (through its links), as a
  // redirection does, as far as isSameFile sees it; its bytes still go to
  // standardOutputBytes().
  void setStandardOutputFile(const std::string& name) { standardOutputFile_ = name; }
  // Everything the standard output channel has taken so far.
  const std::string& standardOutputBytes() const { return standardOutput_; }

  // --- command line: the words after the program's name.
  void setArguments(std::vector<std::string> words);

  // --- failure injection (n is 1-based and counted per kind)
  // The n-th call of kind fails with code (> 0).
  void failCall(PlatformCall kind, int n, int code);
  // Every call of kind from the n-th on fails with code.
  void failCallsFrom(PlatformCall kind, int n, int code);
  // The n-th write takes only the first taken bytes (if fewer were handed,
  // all of them) and reports success.
  void shortenWrite(int n, std::size_t taken);
  // Every read delivers at most maxBytes (0: no limit beyond the capacity).
  void limitReads(std::size_t maxBytes) { readLimit_ = maxBytes; }
  // Runs action inside the n-th write or writeAt, after it has taken its bytes and
  // before it returns: what a signal arriving during the system call sees.
  void duringWrite(int n, std::function<void()> action) { writeActions_[n] = std::move(action); }
  // The n-th read delivers no bytes and reports success, as a file that is
  // still being written can do at its current end; later reads go on where
  // it stood.
  void deliverNothing(int n) { emptyReads_.insert(n); }
  // A break request (see requestBreak) arrives as the n-th call of kind
  // begins, before it does anything.
  void requestBreakAtCall(PlatformCall kind, int n) { breakCalls_.emplace_back(kind, n); }

  // --- observation
  int callCount(PlatformCall kind) const { return counts_[index(kind)]; }
  const std::vector<WriteRecord>& writeLog() const { return writeLog_; }
  // The bytes handed to each write or writeAt call, in order, all channels
  // together.
  std::vector<std::size_t> writeSizes() const;
  // The bytes handed to each write or writeAt call on the file name ("" for
  // the standard output), in order.
  std::vector<std::size_t> writeSizes(const std::string& target) const;
  // The offsets at which each write or writeAt call on the file name put
  // its bytes, in order.
  std::vector<std::uint64_t> writeOffsets(const std::string& target) const;
  // The names passed to openForReading and to createForWriting, in order.
  const std::vector<std::string>& namesOpened() const { return namesOpened_; }
  const std::vector<std::string>& namesCreated() const { return namesCreated_; }
  // Channels opened or created and not yet released.
  std::size_t openChannelCount() const { return channels_.size(); }
  // The handler given to setBreakHandler, or nullptr.
  void (*breakHandler() const)() { return breakHandler_; }
  // Whether break requests are held back (holdBreak without releaseBreak).
  bool breakHeld() const { return breakHeld_; }
  // The handler given to setStopHandler, or nullptr.
  void (*stopHandler() const)() { return stopHandler_; }
  // A break request from the console: runs the handler at once, or, while
  // the break is held back, when releaseBreak is called. Without a handler
  // nothing happens.
  void requestBreak();
  // Whether stop requests are held back (holdStop).
  bool stopHeld() const { return stopHeld_; }
  // A request to end the process: runs the stop handler, if any, at once,
  // whether the break is held or not; once stops are held, it is dropped.
  void requestStop() {
    if (stopHandler_ != nullptr && !stopHeld_) stopHandler_();
  }

  // --- Platform
  int openForReading(const char* name, Channel& channel) noexcept override;
  int createForWriting(const char* name, Channel& channel) noexcept override;
  int read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
           std::size_t& delivered) noexcept override;
  int write(Channel channel, const std::uint8_t* bytes, std::size_t count,
            std::size_t& taken) noexcept override;
  int writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
              std::size_t& taken) noexcept override;
  // Counted as kLock; succeeds unless a failure is injected.
  int lockForWriting(Channel channel) noexcept override;
  // Counted as kEmpty; empties the file unless it is a device or a pipe.
  int emptyFile(Channel channel) noexcept override;
  // Counted as kCut; shortens the file to length bytes unless it is a
  // device or a pipe.
  int cutBack(Channel channel, std::uint64_t length) noexcept override;
  int release(Channel channel) noexcept override;
  bool isCharacterDevice(Channel channel) noexcept override;
  // Every file is regular but a device and one marked with setPipe; the
  // standard output is regular unless it is a device.
  bool isRegularFile(Channel channel) noexcept override;
  // Channels of files are the same file when their names lead to one file;
  // the standard output is the file set with setStandardOutputFile, if any,
  // and the standard input no file.
  bool isSameFile(Channel one, Channel other) noexcept override;
  // A name without a file is missing, in a folder that takes files; a file
  // is an ordinary writable one (a device or pipe where marked so), held by
  // nobody, the same as compared when it is compared's file.
  FileLook lookAtFile(const char* name, Channel compared) noexcept override;
  Channel standardInput() noexcept override { return kStandardInputChannel; }
  Channel standardOutput() noexcept override { return kStandardOutputChannel; }
  ArgumentText argumentText() noexcept override;
  void setBreakHandler(void (*onBreak)()) noexcept override { breakHandler_ = onBreak; }
  void setStopHandler(void (*onStop)()) noexcept override { stopHandler_ = onStop; }
  // Every channel takes a write at once: stops are held from here on.
  void holdStop(Channel) noexcept override { stopHeld_ = true; }
  void holdBreak() noexcept override { breakHeld_ = true; }
  void releaseBreak() noexcept override;
  [[noreturn]] void exitNow(int status) noexcept override;

 private:
  struct OpenChannel {
    std::string name;
    std::size_t offset = 0;
    bool forWriting = false;
  };
  struct Failure {
    int from;
    int to;  // inclusive; a large value for "from the n-th on"
    int code;
  };

  static std::size_t index(PlatformCall kind) { return static_cast<std::size_t>(kind); }
  // The name of the file that name leads to: name itself unless it is a link.
  std::string fileOf(const std::string& name) const;
  // The name of the file a channel has open; empty when it is no file.
  std::string fileOfChannel(Channel channel) const;
  // Counts a call of kind; returns the injected code for it, or 0.
  int countCall(PlatformCall kind);
  // The common body of write and writeAt: at the channel's own offset,
  // moving it, or (atOffset) at `at`.
  int writeSome(Channel channel, bool atOffset, std::uint64_t at, const std::uint8_t* bytes,
                std::size_t count, std::size_t& taken);

  std::map<std::string, std::string> files_;
  std::map<std::string, bool> devices_;
  std::set<std::string> pipes_;
  std::map<std::string, std::string> links_;  // a link's name to its target's
  std::map<Channel, OpenChannel> channels_;
  Channel nextChannel_ = 3;

  std::string standardInput_;
  std::size_t standardInputOffset_ = 0;
  std::string standardOutput_;
  bool standardOutputIsDevice_ = false;
  std::string standardOutputFile_;

  std::vector<std::string> argumentWords_;
  std::vector<const char*> argumentPointers_;

  std::array<int, kPlatformCallKinds> counts_ = {};
  std::vector<std::pair<PlatformCall, Failure>> failures_;
  std::map<int, std::size_t> shortWrites_;
  std::map<int, std::function<void()>> writeActions_;
  std::set<int> emptyReads_;
  std::vector<std::pair<PlatformCall, int>> breakCalls_;
  std::size_t readLimit_ = 0;

  std::vector<WriteRecord> writeLog_;
  std::vector<std::string> namesOpened_;
  std::vector<std::string> namesCreated_;
  void (*breakHandler_)() = nullptr;
  void (*stopHandler_)() = nullptr;
  bool breakHeld_ = false;
  bool breakPending_ = false;
  bool stopHeld_ = false;
};

}  // namespace textio
