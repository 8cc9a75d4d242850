#include "textio/text_writer.h"

#include <cstring>

#include "precondition/precondition.h"

namespace textio {

void TextWriter::create(const LineText& name) noexcept {
  if (isOpen()) close();
  const bool standard = keepName(name);
  position_ = 0;
  handOverFailed_ = false;
  isDevice_ = false;
  useOwnBuffer();
  state_ = State::kOpenForWriting;
  isStandardChannel_ = standard;
  if (standard) {
    channel_ = platform_->standardOutput();
  } else {
    const int code = platform_->createForWriting(name_.chars(), channel_);
    if (code != 0) {
      storeIoError(static_cast<std::int16_t>(code));
      state_ = State::kClosed;
      return;
    }
  }
  isDevice_ = platform_->isCharacterDevice(channel_);
  if (!isDevice_) fastEnd_ = kTextBufferSize - 1;
  // A channel without room at its start has none later either.
  roomOffered_ = true;
  placeNext(0);
  roomOffered_ = place_ != buffer_;
}

void TextWriter::writeTextThenCharAcross(const LineText& text, char c) noexcept {
  const std::size_t count = text.length();
  if (pendingIoError != 0 || fastEnd_ == 0 || count > kBufferSlack) {
    writeText(text);
    writeChar(c);
    return;
  }
  // On a file, a short text and c reach the 128th byte: one block copy, then
  // the write-out of bytes built in place.
  std::uint8_t* const at = place_ + position_;
  std::memcpy(at, text.data(), kBufferSlack);
  at[count] = static_cast<std::uint8_t>(c);
  placeBuiltTextThenCharAcross(count);
}

void TextWriter::placeBuiltTextThenCharAcross(std::size_t count) noexcept {
  if (fastEnd_ == 0) {
    // A device or a writer not open: the two operations one by one, from a
    // copy, since the first may hand the buffer over or store 105.
    const std::uint8_t* const built = place_ + position_;
    LineText text;
    std::memcpy(text.resizeForOverwrite(count), built, count);
    const char c = static_cast<char>(built[count]);
    writeText(text);
    writeChar(c);
    return;
  }
  // On a file the bytes reach the 128th and already stand where
  // writeTextThenChar would copy them: one write-out, as there. After a
  // failed write-out the last byte is placed too, where writeChar would
  // place nothing; neither reaches the platform, as nothing does after such
  // a write-out.
  const std::size_t end = position_ + count + 1;
  if (room_ >= 2 * kTextBufferSize) [[likely]] {
    handOverFullInRoom(end);
  } else {
    handOverPast(end);
  }
}

void TextWriter::handOverPast(std::size_t end) noexcept {
  CONVERTER_PRECONDITION(end >= kTextBufferSize && end <= kTextBufferSize + kBufferSlack);
  if (room_ >= 2 * kTextBufferSize) {
    handOverFullInRoom(end);
    return;
  }
  std::uint8_t* const full = place_;
  position_ = kTextBufferSize;
  handOverBuffer();
  moveBytesPast(full);
  position_ = end - kTextBufferSize;
}

void TextWriter::settleHandOverInRoom(const std::uint8_t* full, int code,
                                      std::size_t taken) noexcept {
  settleHandOver(kTextBufferSize, code, taken);
  moveBytesPast(full);
}

void TextWriter::endLineAcross() noexcept {
  if (!checkWrite()) return;
  placeByte(0x0D);  // CR
  placeByte(0x0A);  // LF
  endOperation();
}

void TextWriter::placeAcrossWriteOuts(const char* chars, std::size_t count) noexcept {
  // The same bytes as placing one at a time, copied in runs: the buffer is
  // written out the moment its 128th byte is placed.
  while (count != 0) {
    const std::size_t room = kTextBufferSize - position_;
    const std::size_t run = count < room ? count : room;
    std::memcpy(place_ + position_, chars, run);
    position_ += run;
    chars += run;
    count -= run;
    if (position_ == kTextBufferSize) handOverBuffer();
  }
}

void TextWriter::handOverBuffer() noexcept {
  const std::size_t count = position_;
  position_ = 0;
  if (handOverFailed_ || count == 0) return;
  std::size_t taken = 0;
  const int code = platform_->write(channel_, place_, count, taken);
  settleHandOver(count, code, taken);
}

void TextWriter::settleHandOver(std::size_t count, int code, std::size_t taken) noexcept {
  if (code != 0) {
    handOverFailed_ = true;
    storeIoError(static_cast<std::int16_t>(code));
  } else if (taken < count) {
    // A device may take fewer bytes without failing; the rest is dropped.
    // On a file a short count is a failure of its own.
    if (!isDevice_) {
      handOverFailed_ = true;
      storeIoError(kIoErrorShortWrite);
    }
  }
  placeNext(count);
}

void TextWriter::placeNext(std::size_t handedOver) noexcept {
  if (handOverFailed_) {
    useOwnRoom();
    return;
  }
  // A write-out built in the platform's room and taken whole leaves the rest
  // of that room for the next ones; only a room too small for a full buffer
  // is asked for anew.
  if (place_ != buffer_ && room_ - handedOver >= kTextBufferSize) {
    place_ += handedOver;
    room_ -= handedOver;
    return;
  }
  if (!roomOffered_) {
    useOwnRoom();
    return;
  }
  std::size_t room = 0;
  std::uint8_t* const place = platform_->writePlace(channel_, room);
  if (place == nullptr || room < kTextBufferSize) {
    useOwnRoom();
    return;
  }
  place_ = place;
  room_ = room;
}

TextWriter& standardOutput() noexcept {
  static TextWriter writer(systemPlatform());
  return writer;
}

}  // namespace textio
