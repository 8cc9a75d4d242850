// The drop target convert_dropped.cmd, as built beside the Windows tool,
// run by wine's cmd the way Explorer starts it for files dropped onto it:
// one command line of the script's quoted path and the listings' quoted
// paths. The script and the listings sit in folders whose names hold blanks,
// parentheses and "&", which cmd would otherwise take apart.

#include <gtest/gtest.h>

#include "temporary_folder.h"
#include "wine_cmd.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Each line of the text, without its line end (cmd writes CR LF).
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The lines that the script wrote for the listing with that Windows path:
// from its quoted path up to the empty line before the next one.
std::string reportOn(const std::vector<std::string>& lines, const std::string& listing) {
  std::string report;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line == "\"" + listing + "\"") {
      inside = true;
    } else if (inside && line.empty()) {
      break;
    } else if (inside) {
      report += line + "\n";
    }
  }
  return report;
}

class DropTarget : public ::testing::Test {
 protected:
  DropTarget() {
    fs::create_directory(tools);
    fs::create_directory(data);
    const fs::path built = fs::path(CONVERTER_WINDOWS_TOOL).parent_path();
    fs::copy_file(built / "converter.exe", tools / "converter.exe");
    fs::copy_file(built / "convert_dropped.cmd", tools / "convert_dropped.cmd");
  }

  // Drops the files onto the drop target. The command line is started from
  // a batch file, as cmd /c would strip the outer quotes of a command of
  // several quoted paths. After the script the batch file shows its status
  // and the folder it is in.
  Outcome drop(const std::vector<fs::path>& files) {
    std::string command = "@call \"" + windowsPath(tools / "convert_dropped.cmd") + "\"";
    for (const fs::path& file : files) command += " \"" + windowsPath(file) + "\"";
    writeFile(root / "drop.cmd", command + "\r\n@echo status %errorlevel% in %cd%\r\n");
    return runCmd(root, windowsPath(root / "drop.cmd"));
  }

  test_support::TemporaryFolder folder{"drop_target"};
  const fs::path root = folder.path();
  const fs::path tools = root / "tools (x86) & co";
  const fs::path data = root / "data (1) & more";
};

TEST_F(DropTarget, ConvertsEachListingInItsFolderAndReportsTheOnesItCannotTake) {
  const std::string sweep = readFile(fs::path(CONVERTER_EXAMPLES_DIR) / "sweep.O");
  const std::string sweepTable = readFile(fs::path(CONVERTER_EXAMPLES_DIR) / "sweep.CSV");
  const std::string longest(75, 'n');
  const std::string tooLong(76, 'x');
  writeFile(data / "sweep.O", sweep);
  writeFile(data / (longest + ".O"), sweep);
  // Characters that cmd reads as its own unless the name stays quoted.
  const std::string special = "r&d(1)!";
  writeFile(data / (special + ".O"), sweep);
  // Lines ended by LF alone: no data section, and an old table left empty.
  writeFile(data / "unix.O", "X ... a\n\nX\n1 2\n");
  writeFile(data / "unix.CSV", "the old table");
  // A table the tool cannot write: status 1.
  writeFile(data / "held.O", sweep);
  fs::create_directory(data / "held.CSV");
  // wine, like Windows, would open these under the names the tool forms.
  writeFile(data / "small.o", sweep);
  writeFile(data / "notes.txt", sweep);
  writeFile(data / "run 12.O", sweep);
  writeFile(data / (tooLong + ".O"), sweep);

  const Outcome outcome =
      drop({data / "sweep.O", data / "unix.O", data / "small.o", data / "run 12.O",
            data / (tooLong + ".O"), data / (longest + ".O"), data / (special + ".O"),
            data / "notes.txt", data / "gone.O", data, data / "held.O"});
  const std::vector<std::string> lines = linesOf(outcome.standardOutput);
  const std::string where = windowsPath(data) + "\\";

  EXPECT_EQ(reportOn(lines, where + "sweep.O"), "  Table written: \"" + where + "sweep.CSV\"\n");
  EXPECT_EQ(readFile(data / "sweep.CSV"), sweepTable);
  EXPECT_EQ(reportOn(lines, where + longest + ".O"),
            "  Table written: \"" + where + longest + ".CSV\"\n");
  EXPECT_EQ(readFile(data / (longest + ".CSV")), sweepTable);
  EXPECT_EQ(reportOn(lines, where + special + ".O"),
            "  Table written: \"" + where + special + ".CSV\"\n");
  EXPECT_EQ(readFile(data / (special + ".CSV")), sweepTable);

  EXPECT_NE(reportOn(lines, where + "unix.O").find("(status 3)"), std::string::npos);
  EXPECT_NE(reportOn(lines, where + "unix.O").find("LF"), std::string::npos);
  EXPECT_TRUE(fs::exists(data / "unix.CSV"));
  EXPECT_EQ(readFile(data / "unix.CSV"), "");

  EXPECT_NE(reportOn(lines, where + "held.O").find("(status 1)"), std::string::npos);
  EXPECT_NE(reportOn(lines, where + "held.O").find("Close it there"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(data / "held.CSV"));

  EXPECT_NE(reportOn(lines, where + "small.o").find("\"small.O\""), std::string::npos);
  EXPECT_NE(reportOn(lines, where + "notes.txt").find("\"notes.O\""), std::string::npos);
  EXPECT_NE(reportOn(lines, where + "run 12.O").find("holds a blank"), std::string::npos);
  EXPECT_NE(reportOn(lines, where + tooLong + ".O").find("longer than the 75"), std::string::npos);
  EXPECT_NE(reportOn(lines, where + "gone.O").find("no such file"), std::string::npos);
  EXPECT_NE(reportOn(lines, windowsPath(data)).find("folder"), std::string::npos);
  for (const char* table : {"small.CSV", "notes.CSV", "run.CSV", "run 12.CSV", "gone.CSV"}) {
    EXPECT_FALSE(fs::exists(data / table)) << table;
  }
  EXPECT_FALSE(fs::exists(data / (tooLong + ".CSV")));
  EXPECT_FALSE(fs::exists(data / (tooLong.substr(0, 75) + ".CSV")));

  EXPECT_NE(outcome.standardOutput.find("3 converted, 8 not converted."), std::string::npos);
  // wine's words for the pause, which took the key; its status; the folder
  // the command started in, back again.
  EXPECT_NE(outcome.standardOutput.find("Press any key"), std::string::npos);
  EXPECT_TRUE(outcome.standardOutput.ends_with("status 1 in " + windowsPath(root) + "\r\n"));
}

TEST_F(DropTarget, EndsWithStatus0WhenEveryListingWasConverted) {
  writeFile(data / "sweep.O", readFile(fs::path(CONVERTER_EXAMPLES_DIR) / "sweep.O"));
  const Outcome outcome = drop({data / "sweep.O"});
  EXPECT_NE(outcome.standardOutput.find("1 converted, 0 not converted."), std::string::npos);
  EXPECT_TRUE(outcome.standardOutput.ends_with("status 0 in " + windowsPath(root) + "\r\n"));
}

TEST_F(DropTarget, AListingThatFailsIsShownToConverterCheckWhereItIsInstalled) {
  writeFile(data / "unix.O", "X ... a\n\nX\n1 2\n");
  const std::string listing = windowsPath(data) + "\\unix.O";
  const Outcome without = drop({data / "unix.O"});
  EXPECT_EQ(reportOn(linesOf(without.standardOutput), listing).find("converter-check"),
            std::string::npos);

  // A stand-in that prints nothing on this listing, as the tool does.
  fs::copy_file(tools / "converter.exe", tools / "converter-check.exe");
  const Outcome with = drop({data / "unix.O"});
  const std::string report = reportOn(linesOf(with.standardOutput), listing);
  EXPECT_NE(report.find("(status 3)"), std::string::npos);
  EXPECT_NE(report.find("  converter-check says:"), std::string::npos) << with.standardOutput;
  EXPECT_NE(with.standardOutput.find("0 converted, 1 not converted."), std::string::npos);
}

TEST_F(DropTarget, WithNothingDroppedItSaysHowToUseItAndWaitsForAKey) {
  const Outcome outcome = drop({});
  EXPECT_NE(outcome.standardOutput.find("Drag one or more listings"), std::string::npos);
  EXPECT_NE(outcome.standardOutput.find("Press any key"), std::string::npos);
  EXPECT_TRUE(outcome.standardOutput.ends_with("status 1 in " + windowsPath(root) + "\r\n"));
}

}  // namespace
