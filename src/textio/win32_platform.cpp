#include "win32_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "textio/io_result.h"

namespace textio {

namespace {

// The last system failure as a code of the platform's range.
int lastCode() noexcept {
  return platformFailureCode(static_cast<std::uint32_t>(::GetLastError()));
}

int codeOf(DWORD systemCode) noexcept {
  return platformFailureCode(static_cast<std::uint32_t>(systemCode));
}

// Handles are kept within 32 bits by the system (sign-extended on 64-bit
// Windows), so a channel holds one without loss.
Channel channelOf(HANDLE handle) noexcept {
  return static_cast<Channel>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE handleOf(Channel channel) noexcept {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(channel));
}

// A UTF-8 name as the NUL-terminated UTF-16 name of a system call.
// MAX_PATH units hold every name the tool forms (at most 79 bytes).
struct WideName {
  explicit WideName(const char* name) noexcept {
    const int units =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, chars, MAX_PATH);
    if (units == 0) {
      const DWORD system = ::GetLastError();
      code = codeOf(system == ERROR_INSUFFICIENT_BUFFER ? ERROR_FILENAME_EXCED_RANGE : system);
    }
  }
  wchar_t chars[MAX_PATH] = {};
  int code = 0;  // 0, or why the name has no UTF-16 form
};

// Opens name with CreateFileW; returns 0 and the handle, or the code.
int openFile(const char* name, DWORD access, DWORD sharing, DWORD disposition, DWORD flags,
             HANDLE& handle) noexcept {
  const WideName wide(name);
  if (wide.code != 0) return wide.code;
  handle = ::CreateFileW(wide.chars, access, sharing, nullptr, disposition, flags, nullptr);
  return handle == INVALID_HANDLE_VALUE ? lastCode() : 0;
}

// The requests of the console, shared by the run's thread and the thread
// that the system starts for the console handler. All of it is atomic; the
// run's thread and its handle are stored before the handler is installed,
// and each action before the setter that stores it installs the handler.
// The handler never stops the run's thread: it records the request and
// cancels a read or write that the thread waits in, and the run's thread
// acts on the request at its next call of the platform (every refill and
// write-out passes one).
enum BreakState : int {
  kBreakIdle,       // no request, not held
  kBreakHeld,       // held back, no request
  kBreakHeldBack,   // held back, and a request came meanwhile
  kBreakRequested,  // a request for the run's thread to act on
};
std::atomic<int> breakState{kBreakIdle};
std::atomic<bool> stopRequested{false};
std::atomic<bool> requestTaken{false};  // the run's thread acts on a request
std::atomic<bool> stopDone{false};      // the run's thread has run the stop action
std::atomic<HANDLE> runThread{nullptr};
std::atomic<DWORD> runThreadId{0};
std::atomic<void (*)()> breakAction{nullptr};
std::atomic<void (*)()> stopAction{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<HANDLE>::is_always_lock_free && std::atomic<DWORD>::is_always_lock_free &&
              std::atomic<void (*)()>::is_always_lock_free);
// Touched by the run's thread alone: it is acting on a request, so the
// platform calls of the action itself do not act again.
bool acting = false;

// The channel of the read or write that the run's thread is in, or
// kNoChannel: a handler that acts for a run that does not wake skips it, as
// a second call on a synchronous handle would wait for the first.
constexpr Channel kNoChannel = -1;
std::atomic<Channel> busyChannel{kNoChannel};
static_assert(std::atomic<Channel>::is_always_lock_free);

// The system ends a process whose handler has not returned from a close
// event 5 seconds after the event. The handler waits 2 of them for the
// run's thread to take the request, then acts itself; a run that took it
// has until 4 seconds to finish.
constexpr ULONGLONG kTakeWaitMilliseconds = 2000;
constexpr ULONGLONG kDoneWaitMilliseconds = 4000;
// How often the handler cancels the run's blocked read or write again, for
// a call that began after the last cancel.
constexpr DWORD kCancelIntervalMilliseconds = 10;

// Remembers the calling thread as the run's thread, once.
void rememberRunThread() noexcept {
  if (runThread.load(std::memory_order_acquire) != nullptr) return;
  HANDLE thread = nullptr;
  // CancelSynchronousIo needs THREAD_TERMINATE.
  if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &thread,
                        THREAD_TERMINATE, FALSE, 0)) {
    runThreadId.store(::GetCurrentThreadId(), std::memory_order_release);
    runThread.store(thread, std::memory_order_release);
  }
}

// Takes the request for the calling thread: true for the first thread that
// asks, the run's or the handler's.
bool takeRequest() noexcept {
  bool taken = false;
  return requestTaken.compare_exchange_strong(taken, true, std::memory_order_acq_rel);
}

// On the handler's thread: cancels the run's blocked read or write until the
// run's thread has taken the request, at most kTakeWaitMilliseconds. Returns
// true when the run took it; false when the handler has taken it instead (a
// read or write that no cancel wakes), and now acts itself.
bool waitForTheRunToTake() noexcept {
  const ULONGLONG deadline = ::GetTickCount64() + kTakeWaitMilliseconds;
  while (!requestTaken.load(std::memory_order_acquire) && ::GetTickCount64() < deadline) {
    if (HANDLE thread = runThread.load(std::memory_order_acquire); thread != nullptr) {
      ::CancelSynchronousIo(thread);
    }
    ::Sleep(kCancelIntervalMilliseconds);
  }
  return !takeRequest();
}

// On the run's thread, at a call of the platform: acts on a request that is
// pending. A stop runs the stop action and waits for the system to end the
// process; a break runs the break action, which ends the process. A request
// that the handler took waits for the handler to end the process. Returns
// when nothing is pending, on another thread, and inside an action.
void actOnRequests() noexcept {
  if (acting || ::GetCurrentThreadId() != runThreadId.load(std::memory_order_acquire)) return;
  const bool stop = stopRequested.load(std::memory_order_acquire);
  if (!stop && breakState.load(std::memory_order_acquire) != kBreakRequested) return;
  acting = true;
  if (!takeRequest()) {
    for (;;) ::Sleep(INFINITE);
  }
  if (stop) {
    if (void (*onStop)() = stopAction.load(std::memory_order_acquire); onStop != nullptr) onStop();
    stopDone.store(true, std::memory_order_release);
    for (;;) ::Sleep(INFINITE);  // the handler returns, and the system ends the process
  }
  if (void (*onBreak)() = breakAction.load(std::memory_order_acquire); onBreak != nullptr) {
    onBreak();
  }
  ::ExitProcess(255);
}

// Whether the calling thread, not the run's, would make a second call on
// the synchronous handle of channel that the run's thread waits in.
bool busyForAnotherThread(Channel channel) noexcept {
  return channel == busyChannel.load(std::memory_order_acquire) &&
         ::GetCurrentThreadId() != runThreadId.load(std::memory_order_acquire);
}

// Marks the run's thread inside a read or write of channel for as long as it
// lives.
class BusyScope {
 public:
  explicit BusyScope(Channel channel) noexcept
      : own_(::GetCurrentThreadId() == runThreadId.load(std::memory_order_acquire)) {
    if (own_) busyChannel.store(channel, std::memory_order_release);
  }
  ~BusyScope() {
    if (own_) busyChannel.store(kNoChannel, std::memory_order_release);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool own_;
};

// After a read or write that failed with systemCode: whether to make it
// again. A cancel by the handler wakes the run's thread to act on its
// request; one that lands in a call of the action itself is repeated.
bool repeatAfter(DWORD systemCode) noexcept {
  if (systemCode != ERROR_OPERATION_ABORTED) return false;
  actOnRequests();
  return acting;
}

}  // namespace

Win32Platform::Win32Platform() noexcept {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

int __stdcall Win32Platform::handleConsoleEvent(unsigned long event) noexcept {
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    void (*onStop)() = stopAction.load(std::memory_order_acquire);
    if (onStop == nullptr) return FALSE;
    stopRequested.store(true, std::memory_order_release);
    if (waitForTheRunToTake()) {
      const ULONGLONG deadline = ::GetTickCount64() + kDoneWaitMilliseconds - kTakeWaitMilliseconds;
      while (!stopDone.load(std::memory_order_acquire) && ::GetTickCount64() < deadline) {
        ::Sleep(kCancelIntervalMilliseconds);
      }
    } else {
      onStop();
    }
    return FALSE;  // the system ends the process as it would have
  }
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  void (*onBreak)() = breakAction.load(std::memory_order_acquire);
  if (onBreak == nullptr) return FALSE;
  int state = breakState.load(std::memory_order_acquire);
  for (;;) {
    if (state == kBreakIdle) {
      if (breakState.compare_exchange_weak(state, kBreakRequested, std::memory_order_acq_rel)) {
        if (waitForTheRunToTake()) return TRUE;  // the run's thread ends the process
        onBreak();
        ::ExitProcess(255);
      }
    } else if (state == kBreakHeld) {
      if (breakState.compare_exchange_weak(state, kBreakHeldBack, std::memory_order_acq_rel)) {
        return TRUE;
      }
    } else {
      return TRUE;  // a request is pending already
    }
  }
}

void Win32Platform::setCommandLine(const wchar_t* commandLine) noexcept {
  commandText_[0] = '\0';
  if (commandLine == nullptr) return;
  const wchar_t* p = commandLine;
  bool quoted = false;
  for (; *p != L'\0' && (quoted || (*p != L' ' && *p != L'\t')); ++p) {
    if (*p == L'"') quoted = !quoted;
  }
  std::size_t units = 0;
  while (p[units] != L'\0' && units < kMaxCommandUnits) ++units;
  if (units == 0) return;
  // Unpaired surrogates become U+FFFD; the text then holds no NUL.
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, p, static_cast<int>(units), commandText_,
                            static_cast<int>(sizeof commandText_ - 1), nullptr, nullptr);
  commandText_[bytes > 0 ? bytes : 0] = '\0';
}

int Win32Platform::openForReading(const char* name, Channel& channel) noexcept {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Others may still read, write, rename or delete the listing while it is
  // read: an instrument may still be writing it.
  const int code =
      openFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, handle);
  if (code == 0) channel = channelOf(handle);
  return code;
}

int Win32Platform::createForWriting(const char* name, Channel& channel) noexcept {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Shared for reading alone: a file that another has open for writing (a
  // second run on the same table) fails with ERROR_SHARING_VIOLATION, and
  // nobody else can open it for writing meanwhile.
  const int code =
      openFile(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, handle);
  if (code == 0) channel = channelOf(handle);
  return code;
}

int Win32Platform::lockForWriting(Channel) noexcept {
  actOnRequests();
  return 0;
}

int Win32Platform::emptyFile(Channel channel) noexcept {
  actOnRequests();
  const HANDLE handle = handleOf(channel);
  if (::GetFileType(handle) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
    return lastCode();
  }
  return 0;
}

int Win32Platform::read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
                        std::size_t& delivered) noexcept {
  delivered = 0;
  const DWORD asked = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
  if (busyForAnotherThread(channel)) return codeOf(ERROR_BUSY);
  const BusyScope busy(channel);
  for (;;) {
    actOnRequests();
    DWORD got = 0;
    if (::ReadFile(handleOf(channel), buffer, asked, &got, nullptr)) {
      delivered = got;
      return 0;
    }
    const DWORD system = ::GetLastError();
    if (repeatAfter(system)) continue;
    return system == ERROR_BROKEN_PIPE ? 0 : codeOf(system);
  }
}

namespace {

// WriteFile of count bytes, at the channel's position (at nullptr) or at the
// offset in at; made again when a cancel meant for the run's wait hits it.
int writeFile(Channel channel, const std::uint8_t* bytes, std::size_t count, const OVERLAPPED* at,
              std::size_t& taken) noexcept {
  taken = 0;
  const DWORD offered = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
  if (busyForAnotherThread(channel)) return codeOf(ERROR_BUSY);
  const BusyScope busy(channel);
  for (;;) {
    actOnRequests();
    // WriteFile may change the structure it is given.
    OVERLAPPED position{};
    if (at != nullptr) position = *at;
    DWORD written = 0;
    if (::WriteFile(handleOf(channel), bytes, offered, &written,
                    at != nullptr ? &position : nullptr)) {
      taken = written;
      return 0;
    }
    const DWORD system = ::GetLastError();
    if (!repeatAfter(system)) return codeOf(system);
  }
}

}  // namespace

int Win32Platform::write(Channel channel, const std::uint8_t* bytes, std::size_t count,
                         std::size_t& taken) noexcept {
  return writeFile(channel, bytes, count, nullptr, taken);
}

int Win32Platform::writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes,
                           std::size_t count, std::size_t& taken) noexcept {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return writeFile(channel, bytes, count, &at, taken);
}

FileLook Win32Platform::lookAtFile(const char* name, Channel compared) noexcept {
  FileLook look;
  const WideName wide(name);
  if (wide.code != 0) {
    look.code = wide.code;
    return look;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.chars);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD system = ::GetLastError();
    if (system != ERROR_FILE_NOT_FOUND) {
      look.code = codeOf(system);
      return look;
    }
    look.kind = FileLook::Kind::kMissing;
    // The folder: the name up to its last separator, or the current one.
    wchar_t folder[MAX_PATH] = L".";
    std::size_t cut = 0;
    for (std::size_t i = 0; i < MAX_PATH && wide.chars[i] != L'\0'; ++i) {
      if (wide.chars[i] == L'\\' || wide.chars[i] == L'/' || wide.chars[i] == L':') cut = i + 1;
    }
    if (cut != 0) {
      for (std::size_t i = 0; i < cut; ++i) folder[i] = wide.chars[i];
      folder[cut] = L'\0';
    }
    const DWORD folderAttributes = ::GetFileAttributesW(folder);
    look.folderTakesFiles = folderAttributes != INVALID_FILE_ATTRIBUTES &&
                            (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return look;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    look.kind = FileLook::Kind::kDirectory;
    return look;
  }
  look.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  const HANDLE handle = ::CreateFileW(wide.chars, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    look.kind = FileLook::Kind::kFile;
    look.held = ::GetLastError() == ERROR_SHARING_VIOLATION;
    return look;
  }
  look.kind =
      ::GetFileType(handle) == FILE_TYPE_DISK ? FileLook::Kind::kFile : FileLook::Kind::kDevice;
  look.sameAsChannel = isSameFile(channelOf(handle), compared);
  ::CloseHandle(handle);
  return look;
}

int Win32Platform::release(Channel channel) noexcept {
  actOnRequests();
  return ::CloseHandle(handleOf(channel)) ? 0 : lastCode();
}

bool Win32Platform::isCharacterDevice(Channel channel) noexcept {
  return ::GetFileType(handleOf(channel)) == FILE_TYPE_CHAR;
}

bool Win32Platform::isRegularFile(Channel channel) noexcept {
  return ::GetFileType(handleOf(channel)) == FILE_TYPE_DISK;
}

bool Win32Platform::isSameFile(Channel one, Channel other) noexcept {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (!::GetFileInformationByHandle(handleOf(one), &first) ||
      !::GetFileInformationByHandle(handleOf(other), &second)) {
    return false;
  }
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

Channel Win32Platform::standardInput() noexcept {
  return channelOf(::GetStdHandle(STD_INPUT_HANDLE));
}

Channel Win32Platform::standardOutput() noexcept {
  return channelOf(::GetStdHandle(STD_OUTPUT_HANDLE));
}

ArgumentText Win32Platform::argumentText() noexcept {
  return ArgumentText(commandWords_, 1);
}

namespace {

// Installs the console control handler once however many handlers are set:
// the system calls a handler that is installed twice twice.
void installConsoleHandler() noexcept {
  static bool installed = false;
  if (installed) return;
  installed = ::SetConsoleCtrlHandler(&Win32Platform::handleConsoleEvent, TRUE) != 0;
}

}  // namespace

void Win32Platform::setBreakHandler(void (*onBreak)()) noexcept {
  rememberRunThread();
  breakAction.store(onBreak, std::memory_order_release);
  installConsoleHandler();
}

void Win32Platform::setStopHandler(void (*onStop)()) noexcept {
  rememberRunThread();
  stopAction.store(onStop, std::memory_order_release);
  installConsoleHandler();
}

void Win32Platform::holdBreak() noexcept {
  actOnRequests();
  int state = kBreakIdle;
  // A request that came before the hold is acted on.
  if (!breakState.compare_exchange_strong(state, kBreakHeld, std::memory_order_acq_rel)) {
    actOnRequests();
  }
}

void Win32Platform::releaseBreak() noexcept {
  int state = breakState.load(std::memory_order_acquire);
  for (;;) {
    if (state == kBreakHeld) {
      if (breakState.compare_exchange_weak(state, kBreakIdle, std::memory_order_acq_rel)) return;
    } else if (state == kBreakHeldBack) {
      if (breakState.compare_exchange_weak(state, kBreakRequested, std::memory_order_acq_rel)) {
        actOnRequests();
        return;
      }
    } else {
      return;
    }
  }
}

void Win32Platform::exitNow(int status) noexcept {
  ::ExitProcess(static_cast<UINT>(status));
}

Win32Platform& win32Platform() noexcept {
  static Win32Platform platform;
  return platform;
}

Platform& systemPlatform() noexcept {
  return win32Platform();
}

void prepareProcess(int, const char* const*) noexcept {
  win32Platform().setCommandLine(::GetCommandLineW());
}

}  // namespace textio
