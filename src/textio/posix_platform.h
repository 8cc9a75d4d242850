#pragma once

#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <csignal>
#include <cstddef>

#include "textio/platform.h"

namespace textio {

// Every system call of PosixPlatform, as a table that a test can replace to
// make calls fail, be interrupted or see other files. Each entry behaves as
// the system call of its name: a negative result is a failure, and errno
// tells which. fcntl takes the lock description of F_SETLK, or nullptr for
// commands without an argument (F_GETFD, F_GETFL). Only _exit stays
// outside: it never returns.
struct PosixSystemCalls {
  int (*open)(const char* name, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
  ssize_t (*write)(int fd, const void* bytes, std::size_t count);
  ssize_t (*pwrite)(int fd, const void* bytes, std::size_t count, off_t offset);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* info);
  int (*fcntl)(int fd, int command, struct flock* lock);
  int (*flock)(int fd, int operation);
  int (*ftruncate)(int fd, off_t length);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* previous);
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* previous);
  int (*pselect)(int count, fd_set* readable, fd_set* writable, fd_set* failed,
                 const struct timespec* limit, const sigset_t* mask);
  int (*raise)(int signal);
  int (*stat)(const char* name, struct stat* info);
  int (*access)(const char* name, int mode);
};

// The system's own calls.
const PosixSystemCalls& systemCalls() noexcept;

// The POSIX implementation of Platform: file descriptors, errno codes,
// SIGINT as the break request, the signals of stopSignals() as stop
// requests.
//
// Codes are errno values mapped by platformFailureCode, so that they never
// meet the text layer's own codes. read, write, writeAt, the opening calls,
// the lock and the emptying are retried when a signal interrupts them
// (EINTR); close is not, since the descriptor is released all the same.
// Opening a directory for reading fails with the code of EISDIR; every other
// kind of file that the system opens for reading is read as it comes.
class PosixPlatform final : public Platform {
 public:
  PosixPlatform() noexcept = default;
  // A platform whose files go through calls instead of the system's own;
  // calls must outlive it.
  explicit PosixPlatform(const PosixSystemCalls& calls) noexcept : calls_(&calls) {}

  // Gives each of the standard channels 0, 1 and 2 that is closed a
  // descriptor of /dev/null opened for reading only, so that no file opened
  // later takes its number: a closed standard output then fails every
  // write instead of writing into the listing or the table. Call it before
  // any file is opened.
  void occupyClosedStandardChannels() noexcept;
  // Records the program's arguments, the program's name not among them.
  void setArguments(int count, const char* const* words) noexcept;

  int openForReading(const char* name, Channel& channel) noexcept override;
  int createForWriting(const char* name, Channel& channel) noexcept override;
  int read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
           std::size_t& delivered) noexcept override;
  int write(Channel channel, const std::uint8_t* bytes, std::size_t count,
            std::size_t& taken) noexcept override;
  // pwrite(2); an offset beyond the range of off_t fails with the code of
  // EFBIG.
  int writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
              std::size_t& taken) noexcept override;
  // An fcntl write lock over the whole file (F_SETLK), then a flock(2)
  // lock, which Linux keeps apart from the first, so that programs of
  // either kind are kept out: one that another process holds fails with
  // the code of EAGAIN, EACCES or EWOULDBLOCK. ENOLCK, EOPNOTSUPP and EINVAL
  // (a file system without such locks) go on without that lock. Where the
  // file system makes flock locks of fcntl locks (NFS), the second collides
  // with the first: the fcntl lock is then let go, and the flock lock alone
  // keeps out both kinds.
  int lockForWriting(Channel channel) noexcept override;
  // ftruncate(2) of a regular file to length 0; a regular file that is
  // empty already gets futimens(2) to the present instead, as the cut would
  // set its times, and the cut only when that fails.
  int emptyFile(Channel channel) noexcept override;
  // ftruncate(2) of a regular file; a length beyond the range of off_t fails
  // with the code of EFBIG.
  int cutBack(Channel channel, std::uint64_t length) noexcept override;
  // stat(2) and access(2) of the name and of its folder; an ordinary file
  // that this process may read is opened for reading alone, without
  // waiting, to ask fcntl(F_GETLK) whether another process holds the write
  // lock that lockForWriting would take, and released at once; then the
  // system's list of locks (/proc/locks, on Linux) is read for a flock(2)
  // lock on the file, which flock itself cannot ask about without taking
  // one. Where there is no such list a file held only by flock(2), and
  // anywhere one this process may not read, is not seen as held.
  FileLook lookAtFile(const char* name, Channel compared) noexcept override;
  int release(Channel channel) noexcept override;
  bool isCharacterDevice(Channel channel) noexcept override;
  bool isRegularFile(Channel channel) noexcept override;
  // By device and inode number (fstat).
  bool isSameFile(Channel one, Channel other) noexcept override;
  Channel standardInput() noexcept override;
  Channel standardOutput() noexcept override;
  ArgumentText argumentText() noexcept override;
  // Ignores SIGPIPE and SIGXFSZ, so that a write to a pipe without a reader
  // fails with EPIPE and a write past the file-size limit with EFBIG, instead
  // of ending the process.
  void ignoreWriteSignals() noexcept;
  // Installs a SIGINT handler that calls onBreak directly, unless SIGINT is
  // ignored (as a background job of a non-interactive shell starts): then
  // it stays ignored.
  void setBreakHandler(void (*onBreak)()) noexcept override;
  // Installs a handler for each stop signal, unless it is ignored (as a run
  // started with nohup ignores SIGHUP), that calls onStop with the other
  // stop signals and SIGINT blocked, then restores the signal's default
  // action and raises it again: the process ends killed by that signal, as
  // without a handler.
  void setStopHandler(void (*onStop)()) noexcept override;
  // Blocks the stop signals, then, unless channel is non-blocking (its
  // write never waits), waits for channel to be writable (pselect) with the
  // signal mask from before: a stop request meanwhile, or one still pending
  // when the wait ends, ends the process. The stop signals then stay
  // blocked; one that arrives is dropped at the end.
  void holdStop(Channel channel) noexcept override;
  // Block and unblock SIGINT; a signal blocked meanwhile is delivered when it
  // is unblocked.
  void holdBreak() noexcept override;
  void releaseBreak() noexcept override;
  [[noreturn]] void exitNow(int status) noexcept override;

  // The stop requests: SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
  // SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGIO, SIGSTKFLT and SIGRTMIN to
  // SIGRTMAX, where the system has them. Every signal whose default action
  // ends the process but the break (SIGINT), the write signals (SIGPIPE,
  // SIGXFSZ, ignored) and the synchronous faults (SIGSEGV, SIGBUS, SIGFPE,
  // SIGILL, SIGSYS, SIGTRAP, SIGABRT), which are left to the system.
  static sigset_t stopSignals() noexcept;

 private:
  static void handleBreakSignal(int signal) noexcept;
  static void handleStopSignal(int signal) noexcept;
  // Gives signal the action handler with the signals of mask blocked while
  // it runs, unless the signal is ignored now.
  void handleUnlessIgnored(int signal, void (*handler)(int), const sigset_t& mask) noexcept;
  // Blocks (SIG_BLOCK) or unblocks (SIG_UNBLOCK) the one signal;
  // async-signal-safe.
  void maskSignal(int how, int signal) const noexcept;

  // The platform whose handlers the signal handlers call: the last one that
  // set a handler.
  static std::atomic<PosixPlatform*> handling_;

  const PosixSystemCalls* calls_ = &systemCalls();
  ArgumentText arguments_;
  void (*onBreak_)() = nullptr;
  void (*onStop_)() = nullptr;
};

// The one PosixPlatform of the process; systemPlatform() returns it on POSIX.
PosixPlatform& posixPlatform() noexcept;

}  // namespace textio
