#pragma once

#include "textio/platform.h"

namespace textio {

// The POSIX implementation of Platform: file descriptors, errno codes,
// SIGINT as the break request.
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
  void setBreakHandler(void (*onBreak)()) noexcept override;
  [[noreturn]] void exitNow(int status) noexcept override;

 private:
  ArgumentText arguments_;
};

// The one PosixPlatform of the process; systemPlatform() returns it on POSIX.
PosixPlatform& posixPlatform() noexcept;

}  // namespace textio
