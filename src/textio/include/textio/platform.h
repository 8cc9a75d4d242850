#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/end_mark.h"
#include "textio/io_result.h"

namespace textio {

// The command line's argument text: words joined with single blanks, seen
// through a vector of words without copying it (the program's arguments on
// POSIX, the one raw command text on Windows).
class ArgumentText {
 public:
  constexpr ArgumentText() noexcept = default;
  // words[0 .. count-1] are NUL-terminated; the program's name is not among them.
  constexpr ArgumentText(const char* const* words, int count) noexcept
      : words_(words), count_(count < 0 ? 0 : count) {}

  // Calls visit(byte) for every byte of the joined text, in order, until visit
  // returns false. One blank (0x20) stands between two arguments.
  template <typename Visit>
  constexpr void forEachByte(Visit visit) const {
    for (int w = 0; w < count_; ++w) {
      if (w > 0 && !visit(static_cast<std::uint8_t>(' '))) return;
      for (const char* p = words_[w]; *p != '\0'; ++p) {
        if (!visit(static_cast<std::uint8_t>(*p))) return;
      }
    }
  }

 private:
  const char* const* words_ = nullptr;
  int count_ = 0;
};

// An open file or standard channel of the platform.
using Channel = int;

// The bytes that a caller may store behind the count it asked writePlace
// for: room for a fixed-size copy that runs past the end of the write.
inline constexpr std::size_t kWritePlaceSlack = 32;

// What a read in place leaves behind the bytes it may point at: the end
// mark kEofMark and kReadPlaceSlack - 1 more readable bytes, so that a scan
// that stops at a byte up to 20h needs no bound.
inline constexpr std::size_t kReadPlaceSlack = 32;

// A read delivered in place (Platform::readInPlace): delivered bytes at
// bytes, then following bytes that the next reads deliver, then the mark.
struct PlaceRead {
  const std::uint8_t* bytes = nullptr;
  std::size_t delivered = 0;
  std::size_t following = 0;
};

// What a look at a named file finds without opening it for writing,
// creating, emptying or locking it: how a run that takes the file as its
// table would find it at this moment.
struct FileLook {
  enum class Kind : std::uint8_t {
    kUnknown,    // the name could not be looked at: code says why
    kMissing,    // no file of that name
    kDirectory,  // a directory
    kFile,       // an ordinary file on a disk
    kDevice,     // a device, a pipe or a FIFO
  };
  Kind kind = Kind::kUnknown;
  int code = 0;  // kUnknown: the platform's failure code
  // kMissing: the folder of the name exists and lets this process make a
  // file in it (where the system cannot tell without making one: exists).
  bool folderTakesFiles = false;
  // kFile and kDevice: whether this process may open it for writing.
  bool writable = false;
  // Whether it is the very file open as the channel compared with.
  bool sameAsChannel = false;
  // kFile: another process holds it as a run holds its table, so that a run
  // would be refused. holder is that process's id, 0 when not known.
  bool held = false;
  std::int64_t holder = 0;
};

// The operating-system calls of the tool, behind one interface so that tests
// can inject failures and a port replaces one file.
//
// Every call that can fail returns 0 on success or a positive 16-bit failure
// code: the system's failure number mapped by platformFailureCode
// (io_result.h), so never one of the text layer's own codes. A call that a
// signal interrupts is retried by the implementation, never reported.
class Platform {
 public:
  virtual ~Platform() = default;

  // Opens an existing file for reading only; never creates one. A directory,
  // or anything else that cannot be read as a file, fails with a code.
  virtual int openForReading(const char* name, Channel& channel) noexcept = 0;
  // Opens the file name for writing, or creates it as an ordinary file
  // (mode 0666 less the umask) when there is none; never empties it, so
  // that the caller can learn which file the name led to first. On Windows
  // the file is shared for reading alone: while the channel is open nobody
  // else can write it, and it cannot be opened while another has it open
  // for writing.
  virtual int createForWriting(const char* name, Channel& channel) noexcept = 0;
  // Takes the file of a channel from createForWriting for this process
  // alone with an exclusive lock that does not wait, held until the channel
  // is released. A file that another process holds fails with a code. Where
  // the system or the file system has no such locks (and on Windows, where
  // createForWriting's sharing holds the file), and on a device, pipe or
  // FIFO, it succeeds without a lock.
  virtual int lockForWriting(Channel channel) noexcept = 0;
  // Empties the file of a channel from createForWriting to length 0. A
  // device, pipe or FIFO is left as it is.
  virtual int emptyFile(Channel channel) noexcept = 0;
  // Cuts the file of a channel from createForWriting back to its first
  // length bytes (no more than it holds), so that a write taken only in
  // part leaves no piece of it behind. A device, pipe or FIFO is left as it
  // is. A platform that cannot cut a file fails with kPlatformCodeLast, and
  // the file keeps what it holds.
  virtual int cutBack(Channel channel, std::uint64_t length) noexcept {
    (void)channel;
    (void)length;
    return kPlatformCodeLast;
  }
  // Reads up to capacity bytes (at most 128 are ever asked for); delivered = 0
  // is the physical end of the file.
  virtual int read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
                   std::size_t& delivered) noexcept = 0;
  // Writes count bytes in one call and reports how many were taken.
  virtual int write(Channel channel, const std::uint8_t* bytes, std::size_t count,
                    std::size_t& taken) noexcept = 0;
  // Writes count bytes in one call at the byte offset of a file made with
  // createForWriting, whatever was written before, and reports how many were
  // taken. Writing the same bytes at the same offset again leaves the file
  // as it was, so a write that a signal handler repeats doubles nothing.
  // Whether the channel's own position moves is the system's affair: a
  // channel is written with write or with writeAt, not both.
  virtual int writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes,
                      std::size_t count, std::size_t& taken) noexcept = 0;
  // Room in this platform's own storage where the next writes of channel
  // may be built: room bytes from the place returned, and kWritePlaceSlack
  // bytes behind them that the caller may store into but never writes. A
  // write whose bytes start at the place and number at most room is taken
  // without a copy; when it succeeds and takes every byte, the room for the
  // next write is the rest, room - count bytes from place + count. nullptr
  // and room 0 when there is none: the caller builds its writes in its own
  // storage. Nothing stored in the room reaches the file but through such a
  // write. A channel with no room, or less than a caller needs, when it has
  // just been created never has more.
  virtual std::uint8_t* writePlace(Channel channel, std::size_t& room) noexcept {
    (void)channel;
    room = 0;
    return nullptr;
  }
  // read without the copy, for a channel whose bytes this platform holds in
  // its own storage: false, with nothing read, when it holds none for
  // channel (the caller reads with read). Otherwise true and code as read
  // returns it; on success got.delivered bytes (up to capacity, 0 at the
  // physical end) stand at got.bytes, valid until the next call for
  // channel. got.following bytes stand right behind them, in the order the
  // next reads deliver them, each of those reads delivering them in place
  // and without a failure; behind those stand kEofMark and
  // kReadPlaceSlack - 1 more readable bytes.
  virtual bool readInPlace(Channel channel, std::size_t capacity, int& code,
                           PlaceRead& got) noexcept {
    (void)channel;
    (void)capacity;
    code = 0;
    got = {};
    return false;
  }
  // Looks at the file name as a run would find it as its table, compared
  // with the open channel compared: opens nothing for writing, creates,
  // empties and locks nothing, and changes no modification or change time.
  // The default knows nothing (kUnknown, code 0).
  virtual FileLook lookAtFile(const char* name, Channel compared) noexcept {
    (void)name;
    (void)compared;
    return {};
  }
  // Releases a channel opened by openForReading or createForWriting.
  virtual int release(Channel channel) noexcept = 0;
  // Whether the channel is a character device such as a terminal.
  virtual bool isCharacterDevice(Channel channel) noexcept = 0;
  // Whether the channel is an ordinary file on a disk: not a device, a pipe
  // or a FIFO, whose writes may wait for someone else.
  virtual bool isRegularFile(Channel channel) noexcept = 0;
  // Whether two open channels have the very same file open, by the file's
  // identity on its device or volume, whatever names led to it. False when
  // the identity of either cannot be learned: that is no file on a disk.
  virtual bool isSameFile(Channel one, Channel other) noexcept = 0;

  virtual Channel standardInput() noexcept = 0;
  virtual Channel standardOutput() noexcept = 0;

  // The argument text of the command line.
  virtual ArgumentText argumentText() noexcept = 0;
  // Arranges for onBreak to run when the console asks the run to stop
  // (SIGINT on POSIX, unless it was ignored when the process started;
  // Ctrl+C and Ctrl+Break on Windows). onBreak must not return; it may run
  // inside a signal handler, on the run's thread inside any call of this
  // interface, or on another thread while the run's thread waits inside one,
  // so it may only write out buffers through this interface and end the
  // process with exitNow.
  virtual void setBreakHandler(void (*onBreak)()) noexcept = 0;
  // Arranges for onStop to run when the process is told to end (on POSIX
  // SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
  // SIGXCPU, SIGPWR, SIGIO, SIGSTKFLT and the real-time signals, each unless
  // it was ignored when the process started; the console's close, logoff
  // and shutdown events on Windows). onStop may run
  // where onBreak may, so it may only write out buffers through this
  // interface; it returns, and the process then ends as that request ends it
  // without a handler. The break hold does not hold it back.
  virtual void setStopHandler(void (*onStop)()) noexcept = 0;
  // Holds back stop requests to the end of the process, once channel can
  // take a write without waiting: a request that comes while it cannot (a
  // full pipe) still ends the process; one that comes later is dropped when
  // the process ends. So a last line shorter than what a pipe takes whole
  // either reaches channel and the process ends as it means to, or it is
  // not written at all. A platform without such a hold holds nothing.
  virtual void holdStop(Channel channel) noexcept { (void)channel; }
  // Holds back break requests until releaseBreak: one that arrives meanwhile
  // runs the break handler only when releaseBreak is called. Holding does not
  // nest; a hold that is never released lasts until the process ends, and a
  // request held back then is dropped.
  virtual void holdBreak() noexcept = 0;
  virtual void releaseBreak() noexcept = 0;
  // Ends the process at once with the given status; buffers are not flushed.
  [[noreturn]] virtual void exitNow(int status) noexcept = 0;
};

// The platform of the operating system the tool runs on.
Platform& systemPlatform() noexcept;

// Prepares the system platform for the run; main calls it first, before any
// channel is used. It hands over the program's arguments (argc and argv as
// main receives them) for argumentText: POSIX joins argv[1 .. argc-1] with
// single blanks; Windows ignores them and takes the raw command line after
// the program's name instead. On POSIX it also occupies a closed standard
// channel (descriptors 0 to 2) with the null device, so that no file the
// run opens takes its number: a table opened as descriptor 1 would receive
// the name line.
void prepareProcess(int argc, const char* const* argv) noexcept;

}  // namespace textio
