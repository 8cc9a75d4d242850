#include "win32_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <limits>

#include "textio/io_result.h"
#include "win32_console.h"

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

}  // namespace

Win32Platform::Win32Platform() noexcept {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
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
  processConsole().actOnRequests();
  return 0;
}

int Win32Platform::emptyFile(Channel channel) noexcept {
  processConsole().actOnRequests();
  return cutBack(channel, 0);
}

int Win32Platform::cutBack(Channel channel, std::uint64_t length) noexcept {
  const HANDLE handle = handleOf(channel);
  if (::GetFileType(handle) != FILE_TYPE_DISK) return 0;
  if (length > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
    return codeOf(ERROR_INVALID_PARAMETER);
  }
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
    return lastCode();
  }
  return 0;
}

int Win32Platform::read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
                        std::size_t& delivered) noexcept {
  delivered = 0;
  const DWORD asked = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
  Win32Console& console = processConsole();
  if (console.busyForAnotherThread(channel)) return codeOf(ERROR_BUSY);
  const Win32Console::BusyScope busy(console, channel);
  for (;;) {
    console.actOnRequests();
    DWORD got = 0;
    if (::ReadFile(handleOf(channel), buffer, asked, &got, nullptr)) {
      delivered = got;
      return 0;
    }
    const DWORD system = ::GetLastError();
    if (console.repeatAfter(system)) continue;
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
  Win32Console& console = processConsole();
  if (console.busyForAnotherThread(channel)) return codeOf(ERROR_BUSY);
  const Win32Console::BusyScope busy(console, channel);
  for (;;) {
    console.actOnRequests();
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
    if (!console.repeatAfter(system)) return codeOf(system);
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
    // A separator counts only where the folder's NUL still fits behind it.
    wchar_t folder[MAX_PATH] = L".";
    std::size_t cut = 0;
    for (std::size_t i = 0; i + 1 < MAX_PATH && wide.chars[i] != L'\0'; ++i) {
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
    // A sharing violation is another run's hold on a file; any other failure
    // (access denied) leaves unknown whether a run could take the file.
    const DWORD system = ::GetLastError();
    if (system != ERROR_SHARING_VIOLATION) {
      look.writable = false;
      look.code = codeOf(system);
      return look;
    }
    look.kind = FileLook::Kind::kFile;
    look.held = true;
    return look;
  }
  look.kind =
      ::GetFileType(handle) == FILE_TYPE_DISK ? FileLook::Kind::kFile : FileLook::Kind::kDevice;
  look.sameAsChannel = isSameFile(channelOf(handle), compared);
  ::CloseHandle(handle);
  return look;
}

int Win32Platform::release(Channel channel) noexcept {
  processConsole().actOnRequests();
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

void Win32Platform::setBreakHandler(void (*onBreak)()) noexcept {
  processConsole().setBreakAction(onBreak);
}

void Win32Platform::setStopHandler(void (*onStop)()) noexcept {
  processConsole().setStopAction(onStop);
}

void Win32Platform::holdBreak() noexcept {
  processConsole().holdBreak();
}

void Win32Platform::releaseBreak() noexcept {
  processConsole().releaseBreak();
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
