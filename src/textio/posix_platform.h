#pragma once

#include "textio/platform.h"

namespace textio {

// The POSIX implementation of Platform: file descriptors, errno codes,
// SIGINT as the break request.
//
// Codes are errno values; one above 32767 (or a non-positive one) is reported
// as EIO so that every code fits a 16-bit signed integer. read, write and the
// opening calls are retried when a signal interrupts them. Opening a
// directory for reading gives EISDIR; every other kind of file that the
// system opens for reading is read as it comes.
class PosixPlatform final : public Platform {
 public:
  // Records the program's arguments, the program's name not among them.
  void setArguments(int count, const char* const* words) noexcept;

  int openForReading(const char* name, Channel& channel) noexcept override;
  int createForWriting(const char* name, Channel& channel) noexcept override;
  int read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
           std::size_t& delivered) noexcept override;
  int write(Channel channel, const std::uint8_t* bytes, std::size_t count,
            std::size_t& taken) noexcept override;
  int release(Channel channel) noexcept override;
  bool isCharacterDevice(Channel channel) noexcept override;
  bool isSameFile(Channel channel, const char* name) noexcept override;
  Channel standardInput() noexcept override;
  Channel standardOutput() noexcept override;
  ArgumentText argumentText() noexcept override;
  // Installs a SIGINT handler that calls onBreak directly. Also ignores
  // SIGPIPE, so that a write to a pipe without a reader fails with EPIPE
  // instead of ending the process.
  void setBreakHandler(void (*onBreak)()) noexcept override;
  // Block and unblock SIGINT; a signal blocked meanwhile is delivered when it
  // is unblocked.
  void holdBreak() noexcept override;
  void releaseBreak() noexcept override;
  [[noreturn]] void exitNow(int status) noexcept override;

 private:
  static void handleBreakSignal(int signal) noexcept;

  ArgumentText arguments_;
  void (*onBreak_)() = nullptr;
};

// The one PosixPlatform of the process; systemPlatform() returns it on POSIX.
PosixPlatform& posixPlatform() noexcept;

}  // namespace textio
