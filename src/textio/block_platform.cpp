#include "textio/block_platform.h"

#include <cstring>

#include "precondition/precondition.h"
#include "textio/io_result.h"
#include "textio/text_file.h"

namespace textio {

BlockPlatform::BlockPlatform(Platform& inner, std::size_t blockSize) noexcept
    : inner_(&inner),
      blockSize_(blockSize >= 1 && blockSize <= kBlockSize ? blockSize : kBlockSize) {}

BlockPlatform::ReadSlot* BlockPlatform::readSlot(Channel channel) noexcept {
  for (ReadSlot& slot : readSlots_) {
    if (slot.bound && slot.channel == channel) return &slot;
  }
  return nullptr;
}

BlockPlatform::WriteSlot* BlockPlatform::writeSlot(Channel channel) noexcept {
  for (WriteSlot& slot : writeSlots_) {
    if (slot.bound.load(std::memory_order_relaxed) &&
        slot.channel.load(std::memory_order_relaxed) == channel) {
      return &slot;
    }
  }
  return nullptr;
}

int BlockPlatform::openForReading(const char* name, Channel& channel) noexcept {
  const int code = inner_->openForReading(name, channel);
  if (code != 0) return code;
  CONVERTER_PRECONDITION(readSlot(channel) == nullptr && writeSlot(channel) == nullptr);
  for (ReadSlot& slot : readSlots_) {
    if (!slot.bound) {
      slot.bound = true;
      slot.channel = channel;
      slot.position = 0;
      slot.fill = 0;
      break;
    }
  }
  // Without a free slot the channel is read straight through.
  return 0;
}

int BlockPlatform::createForWriting(const char* name, Channel& channel) noexcept {
  const int code = inner_->createForWriting(name, channel);
  if (code != 0) return code;
  CONVERTER_PRECONDITION(readSlot(channel) == nullptr && writeSlot(channel) == nullptr);
  // A device shows every write-out as it comes, and a pipe or FIFO gets it
  // as it comes too: it has no offsets to send a block at, and a reader
  // sees each write-out when the tool passes it on.
  if (!inner_->isRegularFile(channel)) return 0;
  for (WriteSlot& slot : writeSlots_) {
    if (!slot.bound.load(std::memory_order_relaxed)) {
      slot.failed = false;
      slot.code = 0;
      slot.fill.store(0, std::memory_order_relaxed);
      slot.offset.store(0, std::memory_order_relaxed);
      slot.channel.store(channel, std::memory_order_relaxed);
      // The break handler sees the slot only with its channel and an empty
      // block.
      std::atomic_signal_fence(std::memory_order_release);
      slot.bound.store(true, std::memory_order_release);
      break;
    }
  }
  return 0;
}

int BlockPlatform::takeFromBlock(ReadSlot& slot, std::size_t capacity, PlaceRead& got) noexcept {
  CONVERTER_PRECONDITION(slot.position <= slot.fill && slot.fill <= blockSize_);
  got = {};
  if (slot.position == slot.fill) {
    slot.position = 0;
    slot.fill = 0;
    slot.block[0] = kEofMark;
    std::size_t delivered = 0;
    const int code = inner_->read(slot.channel, slot.block, blockSize_, delivered);
    if (code != 0) return code;
    // An end is delivered as the end, and asked again by the next read.
    if (delivered == 0) return 0;
    slot.fill = delivered <= blockSize_ ? delivered : blockSize_;
    slot.block[slot.fill] = kEofMark;
  }
  handOut(slot, capacity, got);
  return 0;
}

void BlockPlatform::handOut(ReadSlot& slot, std::size_t capacity, PlaceRead& got) noexcept {
  const std::size_t left = slot.fill - slot.position;
  const std::size_t count = capacity < left ? capacity : left;
  got.bytes = slot.block + slot.position;
  got.delivered = count;
  got.following = left - count;
  slot.position += count;
}

int BlockPlatform::read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
                        std::size_t& delivered) noexcept {
  ReadSlot* slot = readSlot(channel);
  if (slot == nullptr || capacity == 0) return inner_->read(channel, buffer, capacity, delivered);
  PlaceRead got;
  const int code = takeFromBlock(*slot, capacity, got);
  if (got.delivered != 0) std::memcpy(buffer, got.bytes, got.delivered);
  delivered = got.delivered;
  return code;
}

bool BlockPlatform::readInPlace(Channel channel, std::size_t capacity, int& code,
                                PlaceRead& got) noexcept {
  // Most reads are served from bytes already in the first slot's block.
  // That way keeps no local whose address escapes, so that it needs no
  // stack guard, and leaves the rest to a call that it ends with.
  ReadSlot& slot = readSlots_[0];
  if (slot.bound && slot.channel == channel && capacity != 0 && slot.position != slot.fill) {
    CONVERTER_PRECONDITION(slot.position < slot.fill && slot.fill <= blockSize_);
    handOut(slot, capacity, got);
    code = 0;
    return true;
  }
  return readInPlaceAhead(channel, capacity, code, got);
}

bool BlockPlatform::readInPlaceAhead(Channel channel, std::size_t capacity, int& code,
                                     PlaceRead& got) noexcept {
  ReadSlot* slot = readSlot(channel);
  if (slot == nullptr || capacity == 0) {
    code = 0;
    got = {};
    return false;
  }
  code = takeFromBlock(*slot, capacity, got);
  return true;
}

int BlockPlatform::writeAllAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes,
                              std::size_t count) noexcept {
  std::size_t sent = 0;
  int code = 0;
  while (sent < count && code == 0) {
    std::size_t taken = 0;
    code = inner_->writeAt(channel, offset + sent, bytes + sent, count - sent, taken);
    // A system that takes nothing and reports no failure would be asked
    // forever.
    if (code == 0 && (taken == 0 || taken > count - sent)) code = kIoErrorShortWrite;
    if (code == 0) sent += taken;
  }
  // A write-out that reached the file only in part is no write-out: the
  // file ends with the last one it holds whole. The run fails already, so
  // a cut that fails changes nothing of its outcome.
  if (code != 0 && sent % kTextBufferSize != 0) {
    (void)inner_->cutBack(channel, offset + (sent - sent % kTextBufferSize));
  }
  return code;
}

int BlockPlatform::send(WriteSlot& slot) noexcept {
  const std::size_t fill = slot.fill.load(std::memory_order_relaxed);
  CONVERTER_PRECONDITION(fill <= blockSize_);
  if (fill == 0) return 0;
  const std::uint64_t offset = slot.offset.load(std::memory_order_relaxed);
  // A break handler that runs meanwhile sends the same bytes at the same
  // offset, which the rest of this send then writes over with themselves.
  const int code =
      writeAllAt(slot.channel.load(std::memory_order_relaxed), offset, slot.block, fill);
  // The block is empty before the offset moves past it: a handler sees the
  // old offset with no bytes, or the new one.
  slot.fill.store(0, std::memory_order_release);
  if (code != 0) {
    markFailed(slot, code);
    return code;
  }
  slot.offset.store(offset + fill, std::memory_order_release);
  return 0;
}

void BlockPlatform::markFailed(WriteSlot& slot, int code) noexcept {
  CONVERTER_PRECONDITION(code != 0);
  slot.failed = true;
  slot.code = code == kIoErrorShortWrite ? 0 : code;
}

int BlockPlatform::write(Channel channel, const std::uint8_t* bytes, std::size_t count,
                         std::size_t& taken) noexcept {
  WriteSlot* slot = writeSlot(channel);
  if (slot != nullptr && !slot->failed) {
    // Bytes built in the room that writePlace gave are in the block already;
    // unless they fill it, they are only counted.
    const std::size_t fill = slot->fill.load(std::memory_order_relaxed);
    CONVERTER_PRECONDITION(fill < blockSize_);
    if (bytes == slot->block + fill && count < blockSize_ - fill) {
      // The bytes are in the block before the break handler can count them.
      std::atomic_signal_fence(std::memory_order_release);
      slot->fill.store(fill + count, std::memory_order_release);
      taken = count;
      return 0;
    }
  }
  return gather(slot, channel, bytes, count, taken);
}

int BlockPlatform::gather(WriteSlot* slot, Channel channel, const std::uint8_t* bytes,
                          std::size_t count, std::size_t& taken) noexcept {
  if (slot == nullptr) return inner_->write(channel, bytes, count, taken);
  taken = 0;
  if (slot->failed) return slot->code;
  std::size_t fill = slot->fill.load(std::memory_order_relaxed);
  if (bytes != slot->block + fill || count > blockSize_ - fill) {
    if (count > blockSize_ - fill) {
      if (send(*slot) != 0) return slot->code;
      fill = 0;
    }
    if (count > blockSize_) {
      // Larger than a block: straight to the file at its offset.
      const std::uint64_t offset = slot->offset.load(std::memory_order_relaxed);
      const int code = writeAllAt(channel, offset, bytes, count);
      if (code != 0) {
        markFailed(*slot, code);
        return slot->code;
      }
      slot->offset.store(offset + count, std::memory_order_release);
      taken = count;
      return 0;
    }
    // bytes may lie in the block itself, behind a block just sent.
    std::memmove(slot->block + fill, bytes, count);
  }
  // The bytes are in the block before the break handler can count them.
  std::atomic_signal_fence(std::memory_order_release);
  slot->fill.store(fill + count, std::memory_order_release);
  if (fill + count == blockSize_ && send(*slot) != 0) return slot->code;
  taken = count;
  return 0;
}

std::uint8_t* BlockPlatform::writePlace(Channel channel, std::size_t& room) noexcept {
  room = 0;
  WriteSlot* slot = writeSlot(channel);
  if (slot == nullptr || slot->failed) return nullptr;
  const std::size_t fill = slot->fill.load(std::memory_order_relaxed);
  CONVERTER_PRECONDITION(fill < blockSize_);
  room = blockSize_ - fill;
  return slot->block + fill;
}

int BlockPlatform::writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes,
                           std::size_t count, std::size_t& taken) noexcept {
  return inner_->writeAt(channel, offset, bytes, count, taken);
}

int BlockPlatform::lockForWriting(Channel channel) noexcept {
  return inner_->lockForWriting(channel);
}

int BlockPlatform::emptyFile(Channel channel) noexcept {
  return inner_->emptyFile(channel);
}

int BlockPlatform::cutBack(Channel channel, std::uint64_t length) noexcept {
  return inner_->cutBack(channel, length);
}

int BlockPlatform::release(Channel channel) noexcept {
  if (ReadSlot* slot = readSlot(channel); slot != nullptr) slot->bound = false;
  int sendCode = 0;
  if (WriteSlot* slot = writeSlot(channel); slot != nullptr) {
    if (!slot->failed) sendCode = send(*slot);
    slot->bound.store(false, std::memory_order_release);
  }
  const int releaseCode = inner_->release(channel);
  return sendCode != 0 ? sendCode : releaseCode;
}

void BlockPlatform::sendGatheredBytes() noexcept {
  for (WriteSlot& slot : writeSlots_) {
    if (!slot.bound.load(std::memory_order_acquire)) continue;
    const std::size_t fill = slot.fill.load(std::memory_order_acquire);
    const std::uint64_t offset = slot.offset.load(std::memory_order_acquire);
    std::atomic_signal_fence(std::memory_order_acquire);
    if (fill != 0) {
      (void)writeAllAt(slot.channel.load(std::memory_order_relaxed), offset, slot.block, fill);
    }
  }
}

bool BlockPlatform::isCharacterDevice(Channel channel) noexcept {
  return inner_->isCharacterDevice(channel);
}

bool BlockPlatform::isRegularFile(Channel channel) noexcept {
  return inner_->isRegularFile(channel);
}

FileLook BlockPlatform::lookAtFile(const char* name, Channel compared) noexcept {
  return inner_->lookAtFile(name, compared);
}

bool BlockPlatform::isSameFile(Channel one, Channel other) noexcept {
  return inner_->isSameFile(one, other);
}

Channel BlockPlatform::standardInput() noexcept {
  return inner_->standardInput();
}

Channel BlockPlatform::standardOutput() noexcept {
  return inner_->standardOutput();
}

ArgumentText BlockPlatform::argumentText() noexcept {
  return inner_->argumentText();
}

void BlockPlatform::setBreakHandler(void (*onBreak)()) noexcept {
  inner_->setBreakHandler(onBreak);
}

void BlockPlatform::setStopHandler(void (*onStop)()) noexcept {
  inner_->setStopHandler(onStop);
}

void BlockPlatform::holdStop(Channel channel) noexcept {
  inner_->holdStop(channel);
}

void BlockPlatform::holdBreak() noexcept {
  inner_->holdBreak();
}

void BlockPlatform::releaseBreak() noexcept {
  inner_->releaseBreak();
}

void BlockPlatform::exitNow(int status) noexcept {
  // The inner exitNow does not return; the loop tells the compiler so.
  for (;;) inner_->exitNow(status);
}

}  // namespace textio
