#pragma once

// A folder of its own for a test that works with real files.

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

// Made new and empty in the system's temporary folder when constructed, and
// removed with all it holds when destroyed. Its name is stem, a dash and a
// random number, so that tests running at once in other processes each get
// their own. Throws std::filesystem::filesystem_error when no folder can be
// made.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string_view stem) {
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t{seed()} << 32) ^ seed());
    // create_directory returns false only when the name is taken; a name
    // taken this many times means something else is wrong.
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = parent / (std::string(stem) + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) return;
    }
    throw std::filesystem::filesystem_error("no new folder", parent,
                                            std::make_error_code(std::errc::file_exists));
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
