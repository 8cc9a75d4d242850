#include "listing_watch.h"

#include <algorithm>
#include <bit>

#include "numtext/byte_lanes.h"
#include "textio/end_mark.h"

#include "precondition/precondition.h"

namespace converter_check {

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;

// Bit 7 set in exactly the lanes of word that hold a CR. Per lane x, the
// byte less CR by exclusive or: (x & 7Fh) + 7Fh reaches bit 7 for every x
// but 0 without leaving the lane, and x itself has bit 7 for x from 80h up,
// so the bit 7 of neither is the zero lane alone.
constexpr std::uint64_t carriageReturnLanes(std::uint64_t word) noexcept {
  constexpr std::uint64_t kLow = numtext::everyByte(0x7F);
  const std::uint64_t x = word ^ numtext::everyByte(kCarriageReturn);
  return ~(((x & kLow) + kLow) | x) & numtext::kLaneHighBits;
}

}  // namespace

int ListingWatch::read(textio::Channel channel, std::uint8_t* buffer, std::size_t capacity,
                       std::size_t& delivered) noexcept {
  const int code = inner_->read(channel, buffer, capacity, delivered);
  if (code == 0 && channel == watched_) note(buffer, std::min(delivered, kDeliveryBytes));
  return code;
}

bool ListingWatch::readInPlace(textio::Channel channel, std::size_t capacity, int& code,
                               textio::PlaceRead& got) noexcept {
  const bool inPlace = inner_->readInPlace(channel, capacity, code, got);
  if (inPlace && code == 0 && channel == watched_) {
    note(got.bytes, std::min(got.delivered, kDeliveryBytes));
  }
  return inPlace;
}

void ListingWatch::note(const std::uint8_t* bytes, std::size_t count) noexcept {
  if (count == 0) return;
  if (delivered_ < kLineEndSpan || pendingCr_) countLineEnds(bytes, count);
  Kept& slot = kept_[newer_ ^ 1U];
  if (slot.count != 0) fold(slot);
  slot.from = delivered_;
  slot.count = count;
  std::copy_n(bytes, count, slot.bytes);
  newer_ ^= 1U;
  delivered_ += count;
}

void ListingWatch::countLineEnds(const std::uint8_t* bytes, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count && !sawEndMark_; ++i) {
    const std::uint8_t byte = bytes[i];
    const bool beyond = delivered_ + i >= kLineEndSpan;
    if (beyond && !pendingCr_) return;
    if (byte == textio::kEofMark) {
      sawEndMark_ = true;
      endMarkOffset_ = delivered_ + i;
      return;
    }
    bool crBefore = false;  // a CR alone stands right before this byte
    if (pendingCr_) {
      pendingCr_ = false;
      if (byte == kLineFeed) {
        ++ends_.crLf;
        if (lastTwo_[0] == kCarriageReturn) ++ends_.crCrLf;
        lastTwo_[0] = kCarriageReturn;
        lastTwo_[1] = kLineFeed;
        continue;
      }
      ++ends_.crAlone;
      crBefore = true;
    }
    if (beyond) return;
    if (byte == kCarriageReturn) {
      pendingCr_ = true;
    } else if (byte == kLineFeed) {
      ++ends_.lfAlone;
    }
    lastTwo_[0] = crBefore ? kCarriageReturn : lastTwo_[1];
    lastTwo_[1] = byte;
  }
}

void ListingWatch::fold(const Kept& kept) noexcept {
  // Eight bytes at a time: the CR lanes of each word counted, and the last
  // word that holds one remembered with its lanes.
  std::uint64_t crs = 0;
  std::size_t lastCrWord = kept.count;  // none
  std::uint64_t lastCrLanes = 0;
  std::size_t at = 0;
  for (; at + 8 <= kept.count; at += 8) {
    const std::uint64_t lanes = carriageReturnLanes(numtext::loadLanes(kept.bytes + at));
    if (lanes == 0) continue;
    crs += static_cast<std::uint64_t>(std::popcount(lanes));
    lastCrWord = at;
    lastCrLanes = lanes;
  }
  std::size_t lastCr = kept.count;  // none
  if (lastCrLanes != 0) {
    lastCr = lastCrWord + static_cast<std::size_t>(63 - std::countl_zero(lastCrLanes)) / 8;
  }
  for (; at < kept.count; ++at) {
    if (kept.bytes[at] != kCarriageReturn) continue;
    ++crs;
    lastCr = at;
  }
  // A CR that ended the delivery before: whether an LF follows it.
  if (foldedAnyCr_ && foldedLastCr_ + 1 == kept.from) {
    foldedLfAfterLastCr_ = kept.bytes[0] == kLineFeed;
  }
  foldedCrs_ += crs;
  foldedLastByte_ = kept.bytes[kept.count - 1];
  if (lastCr == kept.count) return;
  foldedAnyCr_ = true;
  foldedLastCr_ = kept.from + lastCr;
  foldedLfAfterLastCr_ = lastCr + 1 < kept.count && kept.bytes[lastCr + 1] == kLineFeed;
}

std::uint64_t ListingWatch::keptFrom() const noexcept {
  return older().count != 0 ? older().from : newer().from;
}

std::uint8_t ListingWatch::byteAt(std::uint64_t offset) const noexcept {
  CONVERTER_PRECONDITION(offset >= keptFrom() && offset < delivered_);
  const Kept& slot = offset >= newer().from ? newer() : older();
  return slot.bytes[offset - slot.from];
}

Place ListingWatch::placeOf(std::uint64_t offset) const noexcept {
  CONVERTER_PRECONDITION(offset >= keptFrom() && offset <= delivered_);
  std::uint64_t crs = foldedCrs_;
  bool anyCr = foldedAnyCr_;
  std::uint64_t lastCr = foldedLastCr_;
  for (std::uint64_t at = keptFrom(); at < offset; ++at) {
    if (byteAt(at) != kCarriageReturn) continue;
    ++crs;
    anyCr = true;
    lastCr = at;
  }
  std::uint64_t lineStart = 0;
  if (anyCr) {
    lineStart = lastCr + 1;
    if (lineStart < offset) {
      const bool lf =
          lineStart >= keptFrom() ? byteAt(lineStart) == kLineFeed : foldedLfAfterLastCr_;
      if (lf) ++lineStart;
    }
  }
  return {crs + 1, offset - lineStart + 1};
}

LineEndCounts ListingWatch::lineEnds() const noexcept {
  LineEndCounts counts = ends_;
  if (pendingCr_) ++counts.crAlone;
  return counts;
}

}  // namespace converter_check
