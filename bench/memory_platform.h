#pragma once

// The platform of the benchmarks that run the text layer without the file
// system.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/platform.h"

namespace bench {

// Reads the one listing from memory in 128-byte pieces; writes go nowhere.
class MemoryPlatform final : public textio::Platform {
 public:
  // The bytes are followed by the mark and slack that a read in place
  // promises, so that the reader scans them where they stand, as it does
  // over the block layer.
  explicit MemoryPlatform(const std::string& data) : data_(data), size_(data.size()) {
    data_.append(textio::kReadPlaceSlack, '\0');
    data_[size_] = static_cast<char>(textio::kEofMark);
  }

  int openForReading(const char*, textio::Channel& channel) noexcept override {
    offset_ = 0;
    channel = 3;
    return 0;
  }
  int createForWriting(const char*, textio::Channel& channel) noexcept override {
    channel = 4;
    return 0;
  }
  int read(textio::Channel, std::uint8_t* buffer, std::size_t capacity,
           std::size_t& delivered) noexcept override {
    delivered = std::min(capacity, size_ - offset_);
    std::memcpy(buffer, data_.data() + offset_, delivered);
    offset_ += delivered;
    return 0;
  }
  bool readInPlace(textio::Channel, std::size_t capacity, int& code,
                   textio::PlaceRead& got) noexcept override {
    const std::size_t left = size_ - offset_;
    code = 0;
    got.bytes = reinterpret_cast<const std::uint8_t*>(data_.data()) + offset_;
    got.delivered = std::min(capacity, left);
    got.following = left - got.delivered;
    offset_ += got.delivered;
    return true;
  }
  int write(textio::Channel, const std::uint8_t* bytes, std::size_t count,
            std::size_t& taken) noexcept override {
    benchmark::DoNotOptimize(bytes);
    taken = count;
    return 0;
  }
  int writeAt(textio::Channel channel, std::uint64_t, const std::uint8_t* bytes, std::size_t count,
              std::size_t& taken) noexcept override {
    return write(channel, bytes, count, taken);
  }
  int lockForWriting(textio::Channel) noexcept override { return 0; }
  int emptyFile(textio::Channel) noexcept override { return 0; }
  int release(textio::Channel) noexcept override { return 0; }
  bool isCharacterDevice(textio::Channel) noexcept override { return false; }
  bool isRegularFile(textio::Channel) noexcept override { return true; }
  bool isSameFile(textio::Channel, textio::Channel) noexcept override { return false; }
  textio::Channel standardInput() noexcept override { return 0; }
  textio::Channel standardOutput() noexcept override { return 1; }
  textio::ArgumentText argumentText() noexcept override { return {}; }
  void setBreakHandler(void (*)()) noexcept override {}
  void setStopHandler(void (*)()) noexcept override {}
  void holdBreak() noexcept override {}
  void releaseBreak() noexcept override {}
  [[noreturn]] void exitNow(int) noexcept override { std::abort(); }

 private:
  std::string data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

}  // namespace bench
