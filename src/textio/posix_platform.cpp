#include "posix_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>

#include "textio/io_result.h"

namespace textio {

namespace {

// The longest name lookAtFile takes whole: the names of a run reach the
// system with at most 79 characters.
constexpr std::size_t kMaxLookedAtName = 255;

// errno as the text layer's code of a platform failure.
int currentCode() noexcept {
  return platformFailureCode(static_cast<std::uint32_t>(errno));
}

int systemOpen(const char* name, int flags, mode_t mode) {
  return ::open(name, flags, mode);
}

ssize_t systemRead(int fd, void* buffer, std::size_t count) {
  return ::read(fd, buffer, count);
}

ssize_t systemWrite(int fd, const void* bytes, std::size_t count) {
  return ::write(fd, bytes, count);
}

ssize_t systemPwrite(int fd, const void* bytes, std::size_t count, off_t offset) {
  return ::pwrite(fd, bytes, count, offset);
}

int systemClose(int fd) {
  return ::close(fd);
}

int systemFstat(int fd, struct stat* info) {
  return ::fstat(fd, info);
}

int systemFcntl(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}

int systemFlock(int fd, int operation) {
  return ::flock(fd, operation);
}

int systemFtruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}

int systemFutimens(int fd, const struct timespec times[2]) {
  return ::futimens(fd, times);
}

int systemSigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
  return ::sigaction(signal, action, previous);
}

int systemSigprocmask(int how, const sigset_t* set, sigset_t* previous) {
  return ::sigprocmask(how, set, previous);
}

int systemPselect(int count, fd_set* readable, fd_set* writable, fd_set* failed,
                  const struct timespec* limit, const sigset_t* mask) {
  return ::pselect(count, readable, writable, failed, limit, mask);
}

int systemRaise(int signal) {
  return ::raise(signal);
}

int systemStat(const char* name, struct stat* info) {
  return ::stat(name, info);
}

int systemAccess(const char* name, int mode) {
  return ::access(name, mode);
}

constexpr PosixSystemCalls kSystemCalls = {
    systemOpen,    systemRead,  systemWrite,     systemPwrite,   systemClose,     systemFstat,
    systemFcntl,   systemFlock, systemFtruncate, systemFutimens, systemSigaction, systemSigprocmask,
    systemPselect, systemRaise, systemStat,      systemAccess};

// Opens name with flags (and mode when creating), retrying on EINTR.
int openRetrying(const PosixSystemCalls& calls, const char* name, int flags, mode_t mode,
                 Channel& channel) noexcept {
  for (;;) {
    const int fd = calls.open(name, flags, mode);
    if (fd >= 0) {
      channel = fd;
      return 0;
    }
    if (errno != EINTR) return currentCode();
  }
}

// Runs call (a system call that returns -1 on failure) until a signal no
// longer interrupts it; returns 0 or the failure code.
template <typename Call>
int callRetrying(Call call) noexcept {
  for (;;) {
    if (call() != -1) return 0;
    if (errno != EINTR) return currentCode();
  }
}

// Runs transfer (a read(2) or write(2) call) until a signal no longer
// interrupts it; stores the bytes moved in count (0 on failure) and returns
// 0 or the failure code.
template <typename Transfer>
int transferRetrying(Transfer transfer, std::size_t& count) noexcept {
  count = 0;
  for (;;) {
    const ssize_t moved = transfer();
    if (moved >= 0) {
      count = static_cast<std::size_t>(moved);
      return 0;
    }
    if (errno != EINTR) return currentCode();
  }
}

}  // namespace

const PosixSystemCalls& systemCalls() noexcept {
  return kSystemCalls;
}

void PosixPlatform::occupyClosedStandardChannels() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (calls_->fcntl(fd, F_GETFD, nullptr) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself, since the channels below it are
    // open by now.
    Channel occupant = -1;
    if (openRetrying(*calls_, "/dev/null", O_RDONLY, 0, occupant) == 0 && occupant != fd) {
      calls_->close(occupant);
    }
  }
}

void PosixPlatform::setArguments(int count, const char* const* words) noexcept {
  arguments_ = ArgumentText(words, count);
}

int PosixPlatform::openForReading(const char* name, Channel& channel) noexcept {
  Channel fd = -1;
  if (const int code = openRetrying(*calls_, name, O_RDONLY | O_CLOEXEC, 0, fd); code != 0) {
    return code;
  }
  struct stat info {};
  int code = 0;
  if (calls_->fstat(fd, &info) != 0) {
    code = currentCode();
  } else if (S_ISDIR(info.st_mode)) {
    // A directory opens read-only on POSIX but cannot be read as a listing.
    code = platformFailureCode(EISDIR);
  }
  if (code != 0) {
    calls_->close(fd);
    return code;
  }
  channel = fd;
  return 0;
}

int PosixPlatform::createForWriting(const char* name, Channel& channel) noexcept {
  // 0666: read and write for everyone, less the umask. No O_TRUNC: the file
  // is emptied only once it is known to be no other file of the run's and
  // is locked for it.
  return openRetrying(*calls_, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666, channel);
}

namespace {

// Whether a lock's code says that the file system keeps no such locks: the
// run then goes on without that lock.
bool meansNoLocks(int code) noexcept {
  return code == platformFailureCode(ENOLCK) || code == platformFailureCode(EOPNOTSUPP) ||
         code == platformFailureCode(EINVAL);
}

// Sets (F_WRLCK) or lets go (F_UNLCK) an fcntl lock over the whole file
// without waiting: 0 or the failure code.
int setRecordLock(const PosixSystemCalls& calls, Channel channel, short type) noexcept {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however long it grows
  return callRetrying([&] { return calls.fcntl(channel, F_SETLK, &whole); });
}

}  // namespace

int PosixPlatform::lockForWriting(Channel channel) noexcept {
  if (!isRegularFile(channel)) return 0;
  const int recordCode = setRecordLock(*calls_, channel, F_WRLCK);
  if (recordCode != 0 && !meansNoLocks(recordCode)) return recordCode;
  const auto takeWholeFile = [&] {
    return callRetrying([&] { return calls_->flock(channel, LOCK_EX | LOCK_NB); });
  };
  int code = takeWholeFile();
  if (code == platformFailureCode(EWOULDBLOCK) && recordCode == 0) {
    // Perhaps the file system made a record lock of this flock and it met
    // the run's own; without that one, a flock that goes through keeps out
    // both kinds, and one that does not is another process's.
    (void)setRecordLock(*calls_, channel, F_UNLCK);
    code = takeWholeFile();
  }
  return meansNoLocks(code) ? 0 : code;
}

int PosixPlatform::emptyFile(Channel channel) noexcept {
  struct stat info {};
  if (calls_->fstat(channel, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  // A file with no bytes is not cut again: on some file systems a cut to
  // length 0 makes the file's close start writing to the disk all that was
  // written after it, in the run's own time, to guard the bytes that the cut
  // replaced; a new table replaced none. Its times are set as the cut would
  // have set them.
  if (info.st_size == 0 && callRetrying([&] { return calls_->futimens(channel, nullptr); }) == 0) {
    return 0;
  }
  return callRetrying([&] { return calls_->ftruncate(channel, 0); });
}

int PosixPlatform::cutBack(Channel channel, std::uint64_t length) noexcept {
  if (!isRegularFile(channel)) return 0;
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return platformFailureCode(EFBIG);
  }
  const auto at = static_cast<off_t>(length);
  return callRetrying([&] { return calls_->ftruncate(channel, at); });
}

int PosixPlatform::read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
                        std::size_t& delivered) noexcept {
  return transferRetrying([&] { return calls_->read(channel, buffer, capacity); }, delivered);
}

int PosixPlatform::write(Channel channel, const std::uint8_t* bytes, std::size_t count,
                         std::size_t& taken) noexcept {
  return transferRetrying([&] { return calls_->write(channel, bytes, count); }, taken);
}

int PosixPlatform::writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes,
                           std::size_t count, std::size_t& taken) noexcept {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    taken = 0;
    return platformFailureCode(EFBIG);
  }
  const auto at = static_cast<off_t>(offset);
  return transferRetrying([&] { return calls_->pwrite(channel, bytes, count, at); }, taken);
}

namespace {

// Whether the system's list of locks (/proc/locks, where there is one)
// shows a flock(2) lock on the file of device and inode, and its holder's
// process id in holder (0 when not shown). Reading the list takes no lock:
// flock(2) has no call that only asks, as fcntl(F_GETLK) has. A line reads
// "N: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END", the device's
// numbers in hexadecimal; a waiter's line has "->" after its number and
// holds nothing.
bool flockShownOn(const PosixSystemCalls& calls, dev_t device, ino_t inode,
                  std::int64_t& holder) noexcept {
  Channel fd = -1;
  if (openRetrying(calls, "/proc/locks", O_RDONLY | O_CLOEXEC, 0, fd) != 0) return false;
  // A line longer than the buffer is no lock's line of interest: its rest
  // is passed over.
  char line[256];
  std::size_t length = 0;
  bool overlong = false;
  bool found = false;
  const auto judge = [&] {
    // The fields, split at blanks: number, kind, mode, access, holder, file.
    const char* field[6] = {};
    std::size_t fields = 0;
    for (std::size_t k = 0; k < length && fields < 6; ++k) {
      if (line[k] != ' ' && (k == 0 || line[k - 1] == ' ')) field[fields++] = line + k;
    }
    line[length] = '\0';
    if (fields < 6 || std::strncmp(field[1], "FLOCK ", 6) != 0) return;
    // Reads the digits at text in base up to a byte that is none; false
    // when there is none or the stop is not the byte expected.
    const auto number = [](const char*& text, unsigned base, char stop, unsigned long long& value) {
      value = 0;
      const char* start = text;
      for (;; ++text) {
        const char c = *text;
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
          digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
          digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
          break;
        }
        value = value * base + digit;
      }
      if (text == start || *text != stop) return false;
      if (stop != ' ') ++text;
      return true;
    };
    const char* text = field[4];
    unsigned long long id = 0;
    unsigned long long major = 0;
    unsigned long long minor = 0;
    unsigned long long fileNumber = 0;
    if (!number(text, 10, ' ', id)) return;
    text = field[5];
    if (number(text, 16, ':', major) && number(text, 16, ':', minor) &&
        number(text, 10, ' ', fileNumber) && major == ::major(device) && minor == ::minor(device) &&
        fileNumber == static_cast<unsigned long long>(inode)) {
      found = true;
      holder = static_cast<std::int64_t>(id);
    }
  };
  char chunk[4096];
  for (;;) {
    std::size_t got = 0;
    if (transferRetrying([&] { return calls.read(fd, chunk, sizeof chunk); }, got) != 0 ||
        got == 0) {
      break;
    }
    for (std::size_t i = 0; i < got && !found; ++i) {
      if (chunk[i] == '\n') {
        if (!overlong) judge();
        length = 0;
        overlong = false;
      } else if (length + 1 < sizeof line) {
        line[length++] = chunk[i];
      } else {
        overlong = true;
      }
    }
    if (found) break;
  }
  calls.close(fd);
  return found;
}

}  // namespace

FileLook PosixPlatform::lookAtFile(const char* name, Channel compared) noexcept {
  FileLook look;
  struct stat info {};
  if (calls_->stat(name, &info) != 0) {
    if (errno != ENOENT) {
      look.code = currentCode();
      return look;
    }
    look.kind = FileLook::Kind::kMissing;
    // The folder: the name up to its last "/", or the current one.
    char folder[kMaxLookedAtName + 1] = ".";
    std::size_t slash = 0;
    for (std::size_t i = 0; name[i] != '\0' && i < kMaxLookedAtName; ++i) {
      if (name[i] == '/') slash = i + 1;
    }
    if (slash != 0) {
      for (std::size_t i = 0; i < slash; ++i) folder[i] = name[i];
      folder[slash] = '\0';
    }
    struct stat folderInfo {};
    look.folderTakesFiles = calls_->stat(folder, &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode) &&
                            calls_->access(folder, W_OK | X_OK) == 0;
    return look;
  }
  struct stat other {};
  look.sameAsChannel = calls_->fstat(compared, &other) == 0 && other.st_dev == info.st_dev &&
                       other.st_ino == info.st_ino;
  if (S_ISDIR(info.st_mode)) {
    look.kind = FileLook::Kind::kDirectory;
    return look;
  }
  look.kind = S_ISREG(info.st_mode) ? FileLook::Kind::kFile : FileLook::Kind::kDevice;
  look.writable = calls_->access(name, W_OK) == 0;
  if (look.kind != FileLook::Kind::kFile) return look;
  // A read-only descriptor, which neither waits nor takes a lock: F_GETLK
  // only asks.
  Channel fd = -1;
  if (openRetrying(*calls_, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd) != 0) {
    return look;
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  if (callRetrying([&] { return calls_->fcntl(fd, F_GETLK, &whole); }) == 0 &&
      whole.l_type != F_UNLCK) {
    look.held = true;
    look.holder = whole.l_pid;
  }
  calls_->close(fd);
  if (!look.held) look.held = flockShownOn(*calls_, info.st_dev, info.st_ino, look.holder);
  return look;
}

int PosixPlatform::release(Channel channel) noexcept {
  // On EINTR the descriptor is released all the same; retrying could close
  // a descriptor opened meanwhile.
  if (calls_->close(channel) == 0 || errno == EINTR) return 0;
  return currentCode();
}

bool PosixPlatform::isCharacterDevice(Channel channel) noexcept {
  struct stat info {};
  return calls_->fstat(channel, &info) == 0 && S_ISCHR(info.st_mode);
}

bool PosixPlatform::isRegularFile(Channel channel) noexcept {
  struct stat info {};
  return calls_->fstat(channel, &info) == 0 && S_ISREG(info.st_mode);
}

bool PosixPlatform::isSameFile(Channel one, Channel other) noexcept {
  struct stat first {};
  struct stat second {};
  if (calls_->fstat(one, &first) != 0 || calls_->fstat(other, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Channel PosixPlatform::standardInput() noexcept {
  return STDIN_FILENO;
}

Channel PosixPlatform::standardOutput() noexcept {
  return STDOUT_FILENO;
}

ArgumentText PosixPlatform::argumentText() noexcept {
  return arguments_;
}

std::atomic<PosixPlatform*> PosixPlatform::handling_{nullptr};
static_assert(std::atomic<PosixPlatform*>::is_always_lock_free);  // read by signal handlers

namespace {

// The requests to end the process that have a name of their own.
constexpr int kNamedStopSignals[] = {
    SIGTERM,   SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// A signal's action: handler, or SIG_IGN or SIG_DFL, with the signals of
// mask blocked while a handler runs.
struct sigaction actionOf(void (*handler)(int), const sigset_t& mask) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = 0;
  return action;
}

sigset_t noSignals() noexcept {
  sigset_t none;
  sigemptyset(&none);
  return none;
}

}  // namespace

sigset_t PosixPlatform::stopSignals() noexcept {
  sigset_t stops = noSignals();
  for (const int signal : kNamedStopSignals) sigaddset(&stops, signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&stops, signal);
#endif
  return stops;
}

void PosixPlatform::handleUnlessIgnored(int signal, void (*handler)(int),
                                        const sigset_t& mask) noexcept {
  struct sigaction previous {};
  if (calls_->sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  const struct sigaction action = actionOf(handler, mask);
  calls_->sigaction(signal, &action, nullptr);
}

void PosixPlatform::maskSignal(int how, int signal) const noexcept {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  calls_->sigprocmask(how, &only, nullptr);
}

void PosixPlatform::ignoreWriteSignals() noexcept {
  const struct sigaction ignore = actionOf(SIG_IGN, noSignals());
  calls_->sigaction(SIGPIPE, &ignore, nullptr);
  calls_->sigaction(SIGXFSZ, &ignore, nullptr);
}

void PosixPlatform::handleBreakSignal(int) noexcept {
  // onBreak writes out through pwrite(2) and ends with _exit(2), both
  // async-signal-safe; it does not return.
  PosixPlatform* const platform = handling_.load(std::memory_order_acquire);
  if (platform != nullptr && platform->onBreak_ != nullptr) platform->onBreak_();
  ::_exit(128 + SIGINT);  // without a handler: the status of a run ended by SIGINT
}

void PosixPlatform::setBreakHandler(void (*onBreak)()) noexcept {
  onBreak_ = onBreak;
  handling_.store(this, std::memory_order_release);
  handleUnlessIgnored(SIGINT, &PosixPlatform::handleBreakSignal, noSignals());
}

void PosixPlatform::handleStopSignal(int signal) noexcept {
  // onStop writes out through pwrite(2) and returns; sigaction, raise and
  // sigprocmask are async-signal-safe.
  PosixPlatform* const platform = handling_.load(std::memory_order_acquire);
  if (platform == nullptr) ::_exit(128 + signal);
  if (platform->onStop_ != nullptr) platform->onStop_();
  const struct sigaction standard = actionOf(SIG_DFL, noSignals());
  platform->calls_->sigaction(signal, &standard, nullptr);
  // The signal is blocked while its handler runs: raised again, it is
  // pending, and unblocking it delivers it with its default action.
  platform->calls_->raise(signal);
  platform->maskSignal(SIG_UNBLOCK, signal);
  ::_exit(128 + signal);  // only if the default action did not end the process
}

void PosixPlatform::setStopHandler(void (*onStop)()) noexcept {
  onStop_ = onStop;
  handling_.store(this, std::memory_order_release);
  // One handler at a time: a second stop or a break waits for the process
  // end that this one brings.
  const sigset_t stops = stopSignals();
  sigset_t mask = stops;
  sigaddset(&mask, SIGINT);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&stops, signal) == 1) {
      handleUnlessIgnored(signal, &PosixPlatform::handleStopSignal, mask);
    }
  }
}

void PosixPlatform::holdStop(Channel channel) noexcept {
  const sigset_t stops = stopSignals();
  sigset_t before;
  if (calls_->sigprocmask(SIG_BLOCK, &stops, &before) != 0) return;
  // The write would not wait, or cannot be waited for here.
  const int flags = calls_->fcntl(channel, F_GETFL, nullptr);
  if (flags == -1 || (flags & O_NONBLOCK) != 0 || channel < 0 || channel >= FD_SETSIZE) return;
  // Until the channel takes a write, a stop request ends the run as before.
  // A pipe that is writable takes a line shorter than PIPE_BUF bytes whole
  // and at once.
  for (;;) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(channel, &writable);
    if (calls_->pselect(channel + 1, nullptr, &writable, nullptr, nullptr, &before) != -1 ||
        errno != EINTR) {
      break;
    }
  }
  // A request that came as the channel became writable finds the wait
  // ended and the signals blocked again: it still ends the run.
  calls_->sigprocmask(SIG_SETMASK, &before, nullptr);
  calls_->sigprocmask(SIG_BLOCK, &stops, nullptr);
}

void PosixPlatform::holdBreak() noexcept {
  maskSignal(SIG_BLOCK, SIGINT);
}

void PosixPlatform::releaseBreak() noexcept {
  maskSignal(SIG_UNBLOCK, SIGINT);
}

void PosixPlatform::exitNow(int status) noexcept {
  ::_exit(status);
}

PosixPlatform& posixPlatform() noexcept {
  static PosixPlatform platform;
  return platform;
}

Platform& systemPlatform() noexcept {
  return posixPlatform();
}

void prepareProcess(int argc, const char* const* argv) noexcept {
  posixPlatform().occupyClosedStandardChannels();
  posixPlatform().ignoreWriteSignals();
  if (argc > 0) posixPlatform().setArguments(argc - 1, argv + 1);
}

}  // namespace textio
