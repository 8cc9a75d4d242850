// Replays fuzz seeds through a fuzz target's checks in an ordinary build:
// every file named on the command line, and every file of a directory named
// there, goes once through LLVMFuzzerTestOneInput, in the order of the
// names. A failed check aborts, and the last name printed is the seed that
// failed, so a seed that once crashed stays a test. Exit status 0 when every
// seed passed; 1 when no seed was found or one could not be read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The seeds that the arguments name, sorted.
std::vector<fs::path> seedFiles(int argc, char** argv) {
  std::vector<fs::path> seeds;
  for (int i = 1; i < argc; ++i) {
    const fs::path named = argv[i];
    std::error_code error;
    if (fs::is_directory(named, error)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(named, error)) {
        if (entry.is_regular_file(error)) seeds.push_back(entry.path());
      }
    } else {
      seeds.push_back(named);
    }
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<fs::path> seeds = seedFiles(argc, argv);
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds found\n");
    return 1;
  }
  for (const fs::path& seed : seeds) {
    std::printf("%s\n", seed.string().c_str());
    std::fflush(stdout);
    // A buffer of exactly the seed's size, as the fuzzer hands it, so that
    // the sanitizers see a read past its end.
    std::error_code error;
    const std::uintmax_t fileSize = fs::file_size(seed, error);
    if (error) {
      std::fprintf(stderr, "cannot read %s\n", seed.string().c_str());
      return 1;
    }
    const auto size = static_cast<std::size_t>(fileSize);
    const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size]);
    std::ifstream in(seed, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size))) {
      std::fprintf(stderr, "cannot read %s\n", seed.string().c_str());
      return 1;
    }
    LLVMFuzzerTestOneInput(data.get(), size);
  }
  std::printf("%zu seeds passed\n", seeds.size());
  return 0;
}
