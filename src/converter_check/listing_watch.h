#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/platform.h"
#include "textio/text_reader.h"

namespace converter_check {

// How the lines of the first kLineEndSpan bytes of the listing end, up to a
// 1Ah mark: CR LF, CR alone, LF alone, and how many CR LF follow a CR (the
// CR CR LF that reads as a line end and an empty line).
struct LineEndCounts {
  std::uint64_t crLf = 0;
  std::uint64_t crAlone = 0;
  std::uint64_t lfAlone = 0;
  std::uint64_t crCrLf = 0;
};

inline constexpr std::uint64_t kLineEndSpan = std::uint64_t{64} * 1024;

// A line and column, both 1-based; a column counts bytes from the line's
// start, which follows a CR, or the LF of a CR LF.
struct Place {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

// A Platform over another that watches what one channel, the listing,
// delivers: it counts the line ends of its first kLineEndSpan bytes, counts
// every CR (every CR ends one line, alone or before an LF), and keeps
// copies of the last two deliveries, so that the bytes around the reader's
// position can be looked at after the reader has gone past them. Every call
// passes through to the platform beneath. Fixed storage; nothing is
// allocated.
class ListingWatch final : public textio::Platform {
 public:
  // The largest delivery kept whole: the reader asks for no more.
  static constexpr std::size_t kDeliveryBytes = 128;

  explicit ListingWatch(textio::Platform& inner) noexcept : inner_(&inner) {}

  // Watches channel from now on; nothing has been read from it yet.
  void watch(textio::Channel channel) noexcept { watched_ = channel; }

  // The bytes delivered on the watched channel so far.
  std::uint64_t delivered() const noexcept { return delivered_; }
  // The offset in the listing of the reader's next byte: what has been
  // delivered less what the reader holds unread. reader reads the watched
  // channel through this platform.
  std::uint64_t offsetOf(const textio::TextReader& reader) const noexcept {
    return delivered_ - static_cast<std::uint64_t>(reader.bufferedCount());
  }
  // The first offset whose byte is still kept: the start of the older of the
  // last two deliveries.
  std::uint64_t keptFrom() const noexcept;
  // The byte right before keptFrom(), or 0 when there is none.
  std::uint8_t byteBeforeKept() const noexcept { return foldedLastByte_; }
  // The byte at offset, which lies from keptFrom() to below delivered().
  std::uint8_t byteAt(std::uint64_t offset) const noexcept;
  // The line and column of the byte at offset, from keptFrom() to
  // delivered().
  Place placeOf(std::uint64_t offset) const noexcept;
  // The line ends of the first kLineEndSpan bytes delivered so far; a CR
  // whose next byte has not been delivered counts as a CR alone.
  LineEndCounts lineEnds() const noexcept;
  // Whether a 1Ah byte was delivered within the first kLineEndSpan bytes.
  bool sawEndMark() const noexcept { return sawEndMark_; }
  // The offset of that 1Ah byte, when sawEndMark().
  std::uint64_t endMarkOffset() const noexcept { return endMarkOffset_; }

  int openForReading(const char* name, textio::Channel& channel) noexcept override {
    return inner_->openForReading(name, channel);
  }
  int createForWriting(const char* name, textio::Channel& channel) noexcept override {
    return inner_->createForWriting(name, channel);
  }
  int lockForWriting(textio::Channel channel) noexcept override {
    return inner_->lockForWriting(channel);
  }
  int emptyFile(textio::Channel channel) noexcept override { return inner_->emptyFile(channel); }
  int cutBack(textio::Channel channel, std::uint64_t length) noexcept override {
    return inner_->cutBack(channel, length);
  }
  int read(textio::Channel channel, std::uint8_t* buffer, std::size_t capacity,
           std::size_t& delivered) noexcept override;
  bool readInPlace(textio::Channel channel, std::size_t capacity, int& code,
                   textio::PlaceRead& got) noexcept override;
  int write(textio::Channel channel, const std::uint8_t* bytes, std::size_t count,
            std::size_t& taken) noexcept override {
    return inner_->write(channel, bytes, count, taken);
  }
  int writeAt(textio::Channel channel, std::uint64_t offset, const std::uint8_t* bytes,
              std::size_t count, std::size_t& taken) noexcept override {
    return inner_->writeAt(channel, offset, bytes, count, taken);
  }
  std::uint8_t* writePlace(textio::Channel channel, std::size_t& room) noexcept override {
    return inner_->writePlace(channel, room);
  }
  textio::FileLook lookAtFile(const char* name, textio::Channel compared) noexcept override {
    return inner_->lookAtFile(name, compared);
  }
  int release(textio::Channel channel) noexcept override { return inner_->release(channel); }
  bool isCharacterDevice(textio::Channel channel) noexcept override {
    return inner_->isCharacterDevice(channel);
  }
  bool isRegularFile(textio::Channel channel) noexcept override {
    return inner_->isRegularFile(channel);
  }
  bool isSameFile(textio::Channel one, textio::Channel other) noexcept override {
    return inner_->isSameFile(one, other);
  }
  textio::Channel standardInput() noexcept override { return inner_->standardInput(); }
  textio::Channel standardOutput() noexcept override { return inner_->standardOutput(); }
  textio::ArgumentText argumentText() noexcept override { return inner_->argumentText(); }
  void setBreakHandler(void (*onBreak)()) noexcept override { inner_->setBreakHandler(onBreak); }
  void setStopHandler(void (*onStop)()) noexcept override { inner_->setStopHandler(onStop); }
  void holdStop(textio::Channel channel) noexcept override { inner_->holdStop(channel); }
  void holdBreak() noexcept override { inner_->holdBreak(); }
  void releaseBreak() noexcept override { inner_->releaseBreak(); }
  [[noreturn]] void exitNow(int status) noexcept override {
    for (;;) inner_->exitNow(status);  // it does not return; the loop tells the compiler so
  }

 private:
  // One delivery's bytes, copied, and the offset of its first byte.
  struct Kept {
    std::uint64_t from = 0;
    std::size_t count = 0;
    std::uint8_t bytes[kDeliveryBytes] = {};
  };

  // Takes note of count bytes (1 to kDeliveryBytes) just delivered.
  void note(const std::uint8_t* bytes, std::size_t count) noexcept;
  // Counts the line ends of bytes, the next ones of the first span.
  void countLineEnds(const std::uint8_t* bytes, std::size_t count) noexcept;
  // Folds the older kept delivery into the counts of the lines before it.
  void fold(const Kept& kept) noexcept;
  const Kept& older() const noexcept { return kept_[newer_ ^ 1U]; }
  const Kept& newer() const noexcept { return kept_[newer_]; }

  textio::Platform* inner_;
  textio::Channel watched_ = -1;
  std::uint64_t delivered_ = 0;
  Kept kept_[2];
  unsigned newer_ = 0;
  // The bytes before the older kept delivery: their CRs, and the offset of
  // the start of the line that holds the first kept byte, as far as they
  // tell it (a CR as their last byte leaves open whether an LF follows).
  std::uint64_t foldedCrs_ = 0;
  bool foldedAnyCr_ = false;
  std::uint64_t foldedLastCr_ = 0;
  bool foldedLfAfterLastCr_ = false;
  std::uint8_t foldedLastByte_ = 0;
  // The line ends of the first span.
  LineEndCounts ends_;
  std::uint8_t lastTwo_[2] = {0, 0};  // the two bytes before the next one, the later second
  bool pendingCr_ = false;            // the last byte counted was a CR
  bool sawEndMark_ = false;
  std::uint64_t endMarkOffset_ = 0;
};

}  // namespace converter_check
