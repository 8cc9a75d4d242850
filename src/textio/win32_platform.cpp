#include "win32_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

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

// The break request's state, shared by the thread of the run and the thread
// the system starts for the console handler.
SRWLOCK breakLock = SRWLOCK_INIT;  // held by the run while the break is held
bool breakHeld = false;            // touched by the run's thread alone
volatile LONG breakRequested = 0;  // set by the handler before it waits for the lock
HANDLE runThread = nullptr;        // the thread that installed the handler
void (*breakAction)() = nullptr;
void (*stopAction)() = nullptr;

// Remembers the calling thread as the run's thread, once.
void rememberRunThread() noexcept {
  if (runThread == nullptr) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                      &runThread, THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
  }
}

// Stops the run's thread wherever it is.
void suspendRunThread() noexcept {
  ::SuspendThread(runThread);
  // SuspendThread only asks for the suspension; reading the thread's
  // context waits until it has taken effect.
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  ::GetThreadContext(runThread, &context);
}

}  // namespace

Win32Platform::Win32Platform() noexcept {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

int __stdcall Win32Platform::handleConsoleEvent(unsigned long event) noexcept {
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (stopAction == nullptr) return FALSE;
    // The run stays suspended: the system ends the process next.
    suspendRunThread();
    stopAction();  // writes out
    return FALSE;
  }
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (breakAction == nullptr) return FALSE;
  ::InterlockedExchange(&breakRequested, 1);
  // Never released: the process ends below, and a later hold of the run
  // waits here too.
  ::AcquireSRWLockExclusive(&breakLock);
  suspendRunThread();
  breakAction();  // writes out and ends the process
  ::ExitProcess(255);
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
  const int code = openFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, handle);
  if (code == 0) channel = channelOf(handle);
  return code;
}

int Win32Platform::createForWriting(const char* name, Channel& channel) noexcept {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const int code =
      openFile(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, handle);
  if (code == 0) channel = channelOf(handle);
  return code;
}

int Win32Platform::read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
                        std::size_t& delivered) noexcept {
  delivered = 0;
  const DWORD asked = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!::ReadFile(handleOf(channel), buffer, asked, &got, nullptr)) {
    const DWORD system = ::GetLastError();
    return system == ERROR_BROKEN_PIPE ? 0 : codeOf(system);
  }
  delivered = got;
  return 0;
}

int Win32Platform::write(Channel channel, const std::uint8_t* bytes, std::size_t count,
                         std::size_t& taken) noexcept {
  taken = 0;
  const DWORD offered = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
  DWORD written = 0;
  if (!::WriteFile(handleOf(channel), bytes, offered, &written, nullptr)) return lastCode();
  taken = written;
  return 0;
}

int Win32Platform::writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes,
                           std::size_t count, std::size_t& taken) noexcept {
  taken = 0;
  const DWORD offered = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD written = 0;
  if (!::WriteFile(handleOf(channel), bytes, offered, &written, &at)) return lastCode();
  taken = written;
  return 0;
}

int Win32Platform::release(Channel channel) noexcept {
  return ::CloseHandle(handleOf(channel)) ? 0 : lastCode();
}

bool Win32Platform::isCharacterDevice(Channel channel) noexcept {
  return ::GetFileType(handleOf(channel)) == FILE_TYPE_CHAR;
}

bool Win32Platform::isRegularFile(Channel channel) noexcept {
  return ::GetFileType(handleOf(channel)) == FILE_TYPE_DISK;
}

bool Win32Platform::isSameFile(Channel channel, const char* name) noexcept {
  BY_HANDLE_FILE_INFORMATION open{};
  if (!::GetFileInformationByHandle(handleOf(channel), &open)) return false;
  HANDLE named = INVALID_HANDLE_VALUE;
  if (openFile(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
               FILE_FLAG_BACKUP_SEMANTICS, named) != 0) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION other{};
  const bool known = ::GetFileInformationByHandle(named, &other) != 0;
  ::CloseHandle(named);
  return known && open.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         open.nFileIndexHigh == other.nFileIndexHigh && open.nFileIndexLow == other.nFileIndexLow;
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
  breakAction = onBreak;
  installConsoleHandler();
}

void Win32Platform::setStopHandler(void (*onStop)()) noexcept {
  rememberRunThread();
  stopAction = onStop;
  installConsoleHandler();
}

void Win32Platform::holdBreak() noexcept {
  if (breakHeld) return;
  ::AcquireSRWLockExclusive(&breakLock);
  breakHeld = true;
}

void Win32Platform::releaseBreak() noexcept {
  if (!breakHeld) return;
  breakHeld = false;
  ::ReleaseSRWLockExclusive(&breakLock);
  // A request that waited for the lock now suspends this thread; waiting
  // here keeps the run from going on meanwhile, as when the request comes
  // in while nothing is held.
  if (::InterlockedCompareExchange(&breakRequested, 0, 0) != 0) {
    for (;;) ::Sleep(INFINITE);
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
