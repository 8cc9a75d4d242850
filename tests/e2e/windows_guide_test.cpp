// The cmd recipes of the guide for Windows (the .zip's README.txt), run as
// written under wine's cmd, with the Windows tool's folder on the search
// path as the guide has it. Only the guide's example folder is replaced by
// one of the test's own.

#include <gtest/gtest.h>

#include "temporary_folder.h"
#include "wine_cmd.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// The block of lines indented by two blanks that follows the guide's line
// ending with lead, each line without its indent.
std::vector<std::string> blockAfter(const std::string& lead) {
  const std::string guide = readFile(CONVERTER_WINDOWS_GUIDE);
  std::vector<std::string> block;
  std::size_t at = guide.find(lead + "\n");
  if (at == std::string::npos) return block;
  at = guide.find('\n', at) + 1;  // the empty line after the lead
  at = guide.find('\n', at) + 1;
  while (at < guide.size() && guide.compare(at, 2, "  ") == 0) {
    const std::size_t end = guide.find('\n', at);
    block.push_back(guide.substr(at + 2, end - at - 2));
    at = end + 1;
  }
  return block;
}

class WindowsGuide : public ::testing::Test {
 protected:
  test_support::TemporaryFolder folder{"windows_guide"};
  const fs::path root = folder.path();
  const fs::path tools = fs::path(CONVERTER_WINDOWS_TOOL).parent_path();
  const std::string sweep = readFile(fs::path(CONVERTER_EXAMPLES_DIR) / "sweep.O");
  const std::string sweepTable = readFile(fs::path(CONVERTER_EXAMPLES_DIR) / "sweep.CSV");
};

TEST_F(WindowsGuide, TheRunFromCmdPrintsTheTablesNameAndThenItsStatus) {
  const std::vector<std::string> block = blockAfter("command prompt (cmd):");
  ASSERT_EQ(block.size(), 3U);
  const std::string example = "D:\\measurements\\2024-03-14";
  ASSERT_EQ(block[0], "cd /d " + example);
  const fs::path measurements = root / "measurements of 2024-03-14";
  fs::create_directory(measurements);
  writeFile(measurements / "run12.O", sweep);
  writeFile(root / "guide.cmd", "@echo off\r\ncd /d " + windowsPath(measurements) + "\r\n" +
                                    block[1] + "\r\n" + block[2] + "\r\n");

  const Outcome outcome = runCmd(root, windowsPath(root / "guide.cmd"), tools);
  EXPECT_EQ(outcome.standardOutput, "run12.CSV\r\n0\r\n") << outcome.standardError;
  EXPECT_EQ(readFile(measurements / "run12.CSV"), sweepTable);
}

TEST_F(WindowsGuide, TheLoopInCmdConvertsEveryListingOfTheFolder) {
  const std::vector<std::string> block = blockAfter("write %%f and %%~nf):");
  ASSERT_EQ(block.size(), 1U);
  writeFile(root / "first.O", sweep);
  writeFile(root / "second.O", sweep);

  const Outcome outcome = runCmd(root, block[0], tools);
  EXPECT_EQ(readFile(root / "first.CSV"), sweepTable) << outcome.standardOutput;
  EXPECT_EQ(readFile(root / "second.CSV"), sweepTable);
}

}  // namespace
