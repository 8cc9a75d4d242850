#pragma once

// Runs commands under wine's cmd (CONVERTER_CMD, which takes cmd's
// arguments), for the tests of what the Windows package holds.

#include <filesystem>
#include <string>
#include <vector>

#include "tool_process.h"

namespace e2e {

// The path as a Windows program under wine sees it: drive Z: is the root.
inline std::string windowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// Runs "cmd /c command" in directory, with a key (a line end) waiting on
// its standard input for any pause, and the folder searchFirst, when given,
// first in the Windows search path for programs. The key is the file
// key.txt of directory.
inline Outcome runCmd(const fs::path& directory, const std::string& command,
                      const fs::path& searchFirst = {}) {
  writeFile(directory / "key.txt", "\r\n");
  std::vector<std::string> arguments;
  // wine puts WINEPATH in front of the Windows search path.
  if (!searchFirst.empty()) arguments.push_back("WINEPATH=" + windowsPath(searchFirst));
  arguments.insert(arguments.end(), {CONVERTER_CMD, "/c", command});
  return finish(
      startProgram("/usr/bin/env", directory, arguments, kCaptureOutput, directory / "key.txt"));
}

}  // namespace e2e
