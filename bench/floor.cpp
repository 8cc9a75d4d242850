// The floors of the throughput benchmark: the system calls of a tool that
// reads the listing and writes the table, and nothing else.
//
//   floor INPUT OUTPUT OUTPUT_BYTES [BLOCK_BYTES]
//
// Reads INPUT in reads of BLOCK_BYTES bytes (1 to 1 MiB, default 128) and
// writes OUTPUT_BYTES bytes to OUTPUT in writes of BLOCK_BYTES bytes,
// interleaved in the same proportion as the tool reads its listing and
// writes its table. With 128 bytes it is the bound of a tool that hands each
// of its 128-byte reads and write-outs to the system; with the block layer's
// size, the cost of the bytes themselves (reading the listing, writing and
// later emptying the table), which no conversion of those bytes avoids.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kDefaultBlock = 128;
constexpr std::size_t kMaxBlock = std::size_t{1} << 20;

unsigned char readBuffer[kMaxBlock];
unsigned char writeBuffer[kMaxBlock];

bool writeBlock(int fd, const unsigned char* bytes, std::size_t count) {
  return ::write(fd, bytes, count) == static_cast<ssize_t>(count);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t block =
      argc == 5 ? static_cast<std::size_t>(std::strtoull(argv[4], nullptr, 10)) : kDefaultBlock;
  if ((argc != 4 && argc != 5) || block < 1 || block > kMaxBlock) {
    std::fputs("usage: floor INPUT OUTPUT OUTPUT_BYTES [BLOCK_BYTES]\n", stderr);
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) {
    std::perror("open");
    return 1;
  }
  struct stat status {};
  ::fstat(in, &status);
  const auto inputBytes = static_cast<std::uint64_t>(status.st_size);
  const auto outputBytes = static_cast<std::uint64_t>(std::strtoull(argv[3], nullptr, 10));
  std::memset(writeBuffer, ' ', block);
  std::uint64_t consumed = 0;
  std::uint64_t written = 0;
  for (;;) {
    const ssize_t got = ::read(in, readBuffer, block);
    if (got <= 0) break;
    consumed += static_cast<std::uint64_t>(got);
    // Both sizes stay far below 2^32 in the benchmark, so the product fits.
    const std::uint64_t due = inputBytes == 0 ? outputBytes : outputBytes * consumed / inputBytes;
    while (written + block <= due) {
      if (!writeBlock(out, writeBuffer, block)) return 1;
      written += block;
    }
  }
  while (written < outputBytes) {
    const std::uint64_t rest = outputBytes - written;
    const std::size_t count = rest < block ? static_cast<std::size_t>(rest) : block;
    if (!writeBlock(out, writeBuffer, count)) return 1;
    written += count;
  }
  return ::close(out) == 0 ? 0 : 1;
}
