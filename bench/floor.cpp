// The floor of the throughput benchmark: the system calls the tool cannot
// avoid, and nothing else.
//
//   floor INPUT OUTPUT OUTPUT_BYTES
//
// Reads INPUT in reads of 128 bytes and writes OUTPUT_BYTES bytes to OUTPUT
// in writes of 128 bytes, interleaved in the same proportion as the tool
// reads its listing and writes its table.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 128;

bool writeBlock(int fd, const unsigned char* block, std::size_t count) {
  return ::write(fd, block, count) == static_cast<ssize_t>(count);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: floor INPUT OUTPUT OUTPUT_BYTES\n", stderr);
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
  unsigned char readBuffer[kBlock];
  unsigned char writeBuffer[kBlock];
  std::memset(writeBuffer, ' ', kBlock);
  std::uint64_t consumed = 0;
  std::uint64_t written = 0;
  for (;;) {
    const ssize_t got = ::read(in, readBuffer, kBlock);
    if (got <= 0) break;
    consumed += static_cast<std::uint64_t>(got);
    // Both sizes stay far below 2^32 in the benchmark, so the product fits.
    const std::uint64_t due = inputBytes == 0 ? outputBytes : outputBytes * consumed / inputBytes;
    while (written + kBlock <= due) {
      if (!writeBlock(out, writeBuffer, kBlock)) return 1;
      written += kBlock;
    }
  }
  while (written < outputBytes) {
    const std::uint64_t rest = outputBytes - written;
    const std::size_t count = rest < kBlock ? static_cast<std::size_t>(rest) : kBlock;
    if (!writeBlock(out, writeBuffer, count)) return 1;
    written += count;
  }
  return ::close(out) == 0 ? 0 : 1;
}
