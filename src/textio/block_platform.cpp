#include "textio/block_platform.h"

#include <cstring>

#include "textio/io_result.h"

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
  // A device shows every write-out as it comes, and a pipe or FIFO gets it
  // as it comes too: a send to it may wait for its reader, and a send holds
  // the break back, so a stalled reader could otherwise keep a break from
  // stopping the run.
  if (!inner_->isRegularFile(channel)) return 0;
  for (WriteSlot& slot : writeSlots_) {
    if (!slot.bound.load(std::memory_order_relaxed)) {
      slot.failed = false;
      slot.code = 0;
      slot.fill.store(0, std::memory_order_relaxed);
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

int BlockPlatform::read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
                        std::size_t& delivered) noexcept {
  ReadSlot* slot = readSlot(channel);
  if (slot == nullptr || capacity == 0) return inner_->read(channel, buffer, capacity, delivered);
  delivered = 0;
  if (slot->position == slot->fill) {
    slot->position = 0;
    slot->fill = 0;
    std::size_t got = 0;
    const int code = inner_->read(channel, slot->block, blockSize_, got);
    if (code != 0) return code;
    // An end is delivered as the end, and asked again by the next read.
    if (got == 0) return 0;
    slot->fill = got <= blockSize_ ? got : blockSize_;
  }
  const std::size_t left = slot->fill - slot->position;
  const std::size_t count = capacity < left ? capacity : left;
  std::memcpy(buffer, slot->block + slot->position, count);
  slot->position += count;
  delivered = count;
  return 0;
}

int BlockPlatform::writeAll(Channel channel, const std::uint8_t* bytes,
                            std::size_t count) noexcept {
  std::size_t sent = 0;
  while (sent < count) {
    std::size_t taken = 0;
    const int code = inner_->write(channel, bytes + sent, count - sent, taken);
    if (code != 0) return code;
    // A system that takes nothing and reports no failure would be asked
    // forever.
    if (taken == 0 || taken > count - sent) return kIoErrorShortWrite;
    sent += taken;
  }
  return 0;
}

int BlockPlatform::send(WriteSlot& slot) noexcept {
  const std::size_t fill = slot.fill.load(std::memory_order_relaxed);
  if (fill == 0) return 0;
  // A break that arrives during the send runs its handler only when the
  // block is sent and empty, so no byte goes out twice or is skipped.
  holdForSend();
  const int code = writeAll(slot.channel.load(std::memory_order_relaxed), slot.block, fill);
  slot.fill.store(0, std::memory_order_release);
  if (code != 0) {
    slot.failed = true;
    slot.code = code == kIoErrorShortWrite ? 0 : code;
  }
  releaseAfterSend();
  return code;
}

int BlockPlatform::write(Channel channel, const std::uint8_t* bytes, std::size_t count,
                         std::size_t& taken) noexcept {
  WriteSlot* slot = writeSlot(channel);
  if (slot == nullptr) return inner_->write(channel, bytes, count, taken);
  taken = 0;
  if (slot->failed) return slot->code;
  std::size_t fill = slot->fill.load(std::memory_order_relaxed);
  if (count > blockSize_ - fill) {
    if (send(*slot) != 0) return slot->code;
    fill = 0;
  }
  if (count > blockSize_) {
    // Larger than a block: straight through, also held against a break.
    holdForSend();
    const int code = writeAll(channel, bytes, count);
    if (code != 0) {
      slot->failed = true;
      slot->code = code == kIoErrorShortWrite ? 0 : code;
    }
    releaseAfterSend();
    if (code == 0) taken = count;
    return slot->code;
  }
  std::memcpy(slot->block + fill, bytes, count);
  // The bytes are in the block before the break handler can count them.
  std::atomic_signal_fence(std::memory_order_release);
  slot->fill.store(fill + count, std::memory_order_release);
  if (fill + count == blockSize_ && send(*slot) != 0) return slot->code;
  taken = count;
  return 0;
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

void BlockPlatform::writeOutForBreak() noexcept {
  for (WriteSlot& slot : writeSlots_) {
    if (!slot.bound.load(std::memory_order_acquire)) continue;
    const std::size_t fill = slot.fill.load(std::memory_order_acquire);
    std::atomic_signal_fence(std::memory_order_acquire);
    if (fill != 0) (void)writeAll(slot.channel.load(std::memory_order_relaxed), slot.block, fill);
  }
}

bool BlockPlatform::isCharacterDevice(Channel channel) noexcept {
  return inner_->isCharacterDevice(channel);
}

bool BlockPlatform::isRegularFile(Channel channel) noexcept {
  return inner_->isRegularFile(channel);
}

bool BlockPlatform::isSameFile(Channel channel, const char* name) noexcept {
  return inner_->isSameFile(channel, name);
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

void BlockPlatform::holdForSend() noexcept {
  if (!callerHolds_) inner_->holdBreak();
}

void BlockPlatform::releaseAfterSend() noexcept {
  if (!callerHolds_) inner_->releaseBreak();
}

void BlockPlatform::holdBreak() noexcept {
  callerHolds_ = true;
  inner_->holdBreak();
}

void BlockPlatform::releaseBreak() noexcept {
  callerHolds_ = false;
  inner_->releaseBreak();
}

void BlockPlatform::exitNow(int status) noexcept {
  // The inner exitNow does not return; the loop tells the compiler so.
  for (;;) inner_->exitNow(status);
}

}  // namespace textio
