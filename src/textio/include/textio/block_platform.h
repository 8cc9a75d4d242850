#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "textio/platform.h"

namespace textio {

// A Platform that lets the platform beneath it see large blocks instead of
// the text files' 128-byte reads and write-outs. Every call not named below
// passes straight through.
//
// Reading: a channel opened with openForReading is read ahead one block at a
// time (one inner read of up to blockSize bytes), and each read hands out
// the next bytes of the block, at most the capacity asked for. Only when the
// block is exhausted is the inner platform asked again; an inner delivery of
// no bytes is delivered as the end, and an inner failure as the failure of
// that read, with nothing delivered.
//
// Writing: a file made with createForWriting that is a regular file (not a
// device, a pipe or a FIFO) gathers its writes in a block. A write that does
// not fit the room left sends the block first; a block that is full after a
// write is sent at once; release sends what is left. Each block goes to the
// inner platform with writeAt at its own offset in the file (the bytes sent
// before it), in a loop until every byte is taken, or the inner platform
// fails or takes nothing. A write whose send fails reports the failure's
// code; one whose send is taken short reports no byte taken (the text
// layer's short write). After either, the channel passes nothing more: later
// writes report the same outcome, and the file keeps what was written up to
// the end of the last whole kTextBufferSize bytes that the failed send
// reached: a send that ended inside them (a write taken in part, then a
// full disk or a file-size limit) is cut back (cutBack) to where they
// began. The text writer's write-outs are that long, all but the last of a
// file, so the file then ends with a whole write-out. A release whose send
// fails reports the send's code
// (kIoErrorShortWrite when the inner platform took nothing), else the
// release's own. The standard output, character devices, and channels beyond
// the slots go straight through, every write as it comes, as do pipes and
// FIFOs, whose writes may wait for a reader.
//
// Break and stop requests: sendGatheredBytes, called from the break or stop
// handler, sends the gathered bytes of every write channel at the channel's
// offset and is async-signal-safe as long as the inner writeAt and cutBack
// are: it reads
// only lock-free atomics that the main flow publishes after the bytes are in
// the block, and a handler that interrupts a send writes the same bytes at
// the same places again, so no byte is doubled or skipped. The break is
// never held back here. A write that the handler interrupts before it
// returns is lost whole, unless it was larger than a block: that one goes
// straight to the file and may reach it in part.
//
// Resources: the blocks are fixed members, kReadSlots + kWriteSlots blocks
// of kBlockSize bytes; nothing is allocated. A run reads one listing and
// writes one table, never two of either at once, so one slot of each kind
// serves it; a further channel, open while a slot is bound, would go
// straight through. The object is meant to live for the whole process (a
// static), as its channels do.
class BlockPlatform final : public Platform {
 public:
  // 128 KiB: large enough that the system calls of a run fall to one per
  // 128 KiB of listing or table, small enough that both blocks stay far
  // below the 4 MiB that a run may use. A multiple of 128, so that the
  // writer's write-outs fill a block exactly.
  static constexpr std::size_t kBlockSize = std::size_t{128} * 1024;
  static constexpr std::size_t kReadSlots = 1;
  static constexpr std::size_t kWriteSlots = 1;

  // inner outlives this object. blockSize (1 to kBlockSize; other values
  // are taken as kBlockSize) is the size of every inner read and send;
  // tests use small ones. Every channel of inner is released through this
  // object, so that no slot holds a channel that inner gives out again.
  explicit BlockPlatform(Platform& inner, std::size_t blockSize = kBlockSize) noexcept;

  BlockPlatform(const BlockPlatform&) = delete;
  BlockPlatform& operator=(const BlockPlatform&) = delete;

  int openForReading(const char* name, Channel& channel) noexcept override;
  int createForWriting(const char* name, Channel& channel) noexcept override;
  int read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
           std::size_t& delivered) noexcept override;
  int write(Channel channel, const std::uint8_t* bytes, std::size_t count,
            std::size_t& taken) noexcept override;
  // A read-ahead channel is read in place: read's outcome, with the bytes
  // left in the block, and the rest of the block following them.
  bool readInPlace(Channel channel, std::size_t capacity, int& code,
                   PlaceRead& got) noexcept override;
  // A gathering channel's room is its block behind the bytes gathered, while
  // no send has failed; a write built there is gathered without a copy, and
  // one that fills the block is sent at once as ever. Other channels have
  // none.
  std::uint8_t* writePlace(Channel channel, std::size_t& room) noexcept override;
  int writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
              std::size_t& taken) noexcept override;
  int lockForWriting(Channel channel) noexcept override;
  // Passes straight through; a gathering channel is emptied before anything
  // is written to it, while its offset is still 0.
  int emptyFile(Channel channel) noexcept override;
  int cutBack(Channel channel, std::uint64_t length) noexcept override;
  FileLook lookAtFile(const char* name, Channel compared) noexcept override;
  int release(Channel channel) noexcept override;
  bool isCharacterDevice(Channel channel) noexcept override;
  bool isRegularFile(Channel channel) noexcept override;
  bool isSameFile(Channel one, Channel other) noexcept override;
  Channel standardInput() noexcept override;
  Channel standardOutput() noexcept override;
  ArgumentText argumentText() noexcept override;
  void setBreakHandler(void (*onBreak)()) noexcept override;
  void setStopHandler(void (*onStop)()) noexcept override;
  void holdStop(Channel channel) noexcept override;
  void holdBreak() noexcept override;
  void releaseBreak() noexcept override;
  [[noreturn]] void exitNow(int status) noexcept override;

  // Sends the gathered bytes of every write channel to the inner platform at
  // the channel's offset, without changing any state, so that it may run
  // inside a break or stop handler that interrupted any call of this object,
  // and more than once. Failures are ignored: the process ends next.
  void sendGatheredBytes() noexcept;

 private:
  // Between calls, position <= fill <= blockSize_.
  struct ReadSlot {
    bool bound = false;
    Channel channel = -1;
    std::size_t position = 0;  // next byte to hand out
    std::size_t fill = 0;      // bytes of the block from the last inner read
    // The slack behind the block holds kEofMark at block[fill] and the
    // readable bytes behind it that a read in place promises.
    std::uint8_t block[kBlockSize + kReadPlaceSlack];
  };
  // What the break handler reads is atomic: bound and channel are published
  // before any byte is gathered, fill after the bytes are in the block. A
  // send publishes fill = 0 before it advances offset, so that a handler
  // sees the block's bytes with the offset they belong at, or no bytes.
  // Between calls fill < blockSize_: a block is sent as soon as it is full.
  struct WriteSlot {
    std::atomic<bool> bound{false};
    std::atomic<Channel> channel{-1};
    std::atomic<std::size_t> fill{0};
    std::atomic<std::uint64_t> offset{0};  // bytes of the file sent so far
    bool failed = false;                   // a send failed or fell short: pass nothing more
    int code = 0;                          // that send's code; 0 when it fell short
    // The slack behind the block takes what a writer's fixed-size copies put
    // past the room that writePlace gave; it is never sent.
    std::uint8_t block[kBlockSize + kWritePlaceSlack];
  };
  static_assert(std::atomic<bool>::is_always_lock_free);
  static_assert(std::atomic<Channel>::is_always_lock_free);
  static_assert(std::atomic<std::size_t>::is_always_lock_free);
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

  ReadSlot* readSlot(Channel channel) noexcept;
  // The next bytes of the slot's block, at most capacity (1 or more), read
  // ahead from the inner platform first when the block is exhausted: 0 or
  // the inner read's code, with got as readInPlace gives it.
  int takeFromBlock(ReadSlot& slot, std::size_t capacity, PlaceRead& got) noexcept;
  // Hands out the next bytes of the slot's block, at most capacity, as got
  // tells them.
  static void handOut(ReadSlot& slot, std::size_t capacity, PlaceRead& got) noexcept;
  // readInPlace for every case but a block that still holds bytes for the
  // first slot's channel: out of line, so that readInPlace keeps only that
  // short way.
  [[gnu::noinline]] bool readInPlaceAhead(Channel channel, std::size_t capacity, int& code,
                                          PlaceRead& got) noexcept;
  WriteSlot* writeSlot(Channel channel) noexcept;
  // Hands block[0 .. fill) to the inner platform at the slot's offset until
  // it is all taken; 0, the inner code, or kIoErrorShortWrite when nothing
  // was taken. Leaves the slot empty, its offset past the bytes when they
  // were all taken, and failed when the send was not whole.
  int send(WriteSlot& slot) noexcept;
  // write, but for the bytes built in the room that do not fill the block:
  // slot is the channel's, or nullptr. Out of line, so that write keeps
  // only that short way.
  [[gnu::noinline]] int gather(WriteSlot* slot, Channel channel, const std::uint8_t* bytes,
                               std::size_t count, std::size_t& taken) noexcept;
  // Marks the slot failed after a send that returned code (not 0): it passes
  // nothing more, and later writes report code, or no byte taken when the
  // send fell short.
  static void markFailed(WriteSlot& slot, int code) noexcept;
  // Writes bytes[0 .. count) at offset with writeAt in a loop until every
  // byte is taken: 0, the inner code, or kIoErrorShortWrite. When it fails
  // with bytes taken that end inside a piece of kTextBufferSize bytes
  // counted from offset, the file is cut back to the start of that piece.
  int writeAllAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes,
                 std::size_t count) noexcept;

  Platform* inner_;
  std::size_t blockSize_;
  ReadSlot readSlots_[kReadSlots];
  WriteSlot writeSlots_[kWriteSlots];
};

}  // namespace textio
