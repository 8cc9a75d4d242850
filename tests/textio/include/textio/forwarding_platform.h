/*
 * Each override hands its arguments, output references included, to one wrapped platform and gives
 * back that platform's result unchanged. The wrapper's only state is the pointer to it, so open
 * channels, file offsets and handlers stay on the other side. A derived class's change is seen
 * only by calls made through the wrapper; calls the wrapped platform makes on itself bypass it.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/platform.h"

namespace textio {

// A platform that passes every call to another one, except the rooms of
// writePlace and readInPlace, which it does not offer: under a writer or a
// reader it is the other platform without its room. A test derives from it
// to change one call.
class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& platform) : platform_(&platform) {}
  // The channel number comes from the wrapped platform, so it is valid on either object.
  int openForReading(const char* name, Channel& channel) noexcept override {
    return platform_->openForReading(name, channel);
  }
  int createForWriting(const char* name, Channel& channel) noexcept override {
    return platform_->createForWriting(name, channel);
  }
  int read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
           std::size_t& delivered) noexcept override {
    return platform_->read(channel, buffer, capacity, delivered);
  }
  int write(Channel channel, const std::uint8_t* bytes, std::size_t count,
            std::size_t& taken) noexcept override {
    return platform_->write(channel, bytes, count, taken);
  }
  // Forwarded separately from write: a test that changes write alone leaves writes at an offset as
  // they were.
  int writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
              std::size_t& taken) noexcept override {
    return platform_->writeAt(channel, offset, bytes, count, taken);
  }
  int lockForWriting(Channel channel) noexcept override {
    return platform_->lockForWriting(channel);
  }
  int emptyFile(Channel channel) noexcept override { return platform_->emptyFile(channel); }
  int cutBack(Channel channel, std::uint64_t length) noexcept override {
    return platform_->cutBack(channel, length);
  }
  int release(Channel channel) noexcept override { return platform_->release(channel); }
  bool isCharacterDevice(Channel channel) noexcept override {
    return platform_->isCharacterDevice(channel);
  }
  bool isRegularFile(Channel channel) noexcept override {
    return platform_->isRegularFile(channel);
  }
  bool isSameFile(Channel one, Channel other) noexcept override {
    return platform_->isSameFile(one, other);
  }
  Channel standardInput() noexcept override { return platform_->standardInput(); }
  Channel standardOutput() noexcept override { return platform_->standardOutput(); }
  ArgumentText argumentText() noexcept override { return platform_->argumentText(); }
  // The handler is registered with the wrapped platform, which runs it directly, without coming
  // back through this object.
  void setBreakHandler(void (*onBreak)()) noexcept override { platform_->setBreakHandler(onBreak); }
  void setStopHandler(void (*onStop)()) noexcept override { platform_->setStopHandler(onStop); }
  void holdStop(Channel channel) noexcept override { platform_->holdStop(channel); }
  void holdBreak() noexcept override { platform_->holdBreak(); }
  void releaseBreak() noexcept override { platform_->releaseBreak(); }
  [[noreturn]] void exitNow(int status) noexcept override {
    // Returning from a [[noreturn]] function is undefined behaviour, so the loop calls again
    // should the wrapped exitNow ever come back.
    for (;;) platform_->exitNow(status);
  }

 private:
  // Not owned: the wrapped platform must outlive this object.
  Platform* platform_;
};

}  // namespace textio
