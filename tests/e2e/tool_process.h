#pragma once

// Runs the built tool, or a program that runs it, as a child process (fork
// and exec, no shell) in a directory of its own, for the end-to-end tests.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "temporary_folder.h"

namespace e2e {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Reads fd to its end and closes it.
inline std::string drain(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count > 0) {
      bytes.append(chunk, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return bytes;
}

// A started run of the tool.
struct Child {
  pid_t pid = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
};

struct Outcome {
  int status = -1000;  // the exit status, or minus the signal that ended it
  std::string standardOutput;
  std::string standardError;
};

// Where the tool's standard output goes: kCaptureOutput, a pipe that
// finish() collects; kClosedOutput, nowhere (the channel is closed); or a
// descriptor of the test's own, which the tool gets as its standard output
// (the test keeps and closes its own copy).
inline constexpr int kCaptureOutput = -2;
inline constexpr int kClosedOutput = -1;

// Starts program in directory with the given arguments (the program's name
// not among them), its standard input read from the file standardInput.
inline Child startProgram(const char* program, const fs::path& directory,
                          const std::vector<std::string>& arguments,
                          int standardOutput = kCaptureOutput,
                          const fs::path& standardInput = "/dev/null") {
  int out[2] = {-1, -1};
  int err[2];
  if ((standardOutput == kCaptureOutput && ::pipe(out) != 0) || ::pipe(err) != 0) return {};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(standardInput.c_str(), O_RDONLY);
    const int outputFd = standardOutput == kCaptureOutput ? out[1] : standardOutput;
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(err[1], 2) < 0 || ::chdir(directory.c_str()) != 0) {
      ::_exit(120);
    }
    if (outputFd == kClosedOutput ? ::close(1) != 0 : ::dup2(outputFd, 1) < 0) ::_exit(120);
    if (out[0] >= 0) ::close(out[0]);
    ::close(err[0]);
    ::execv(program, argv.data());
    ::_exit(121);
  }
  if (out[1] >= 0) ::close(out[1]);
  ::close(err[1]);
  return {pid, out[0], err[0]};
}

// Starts the tool in directory with the given arguments (the program's name
// not among them); its standard input is /dev/null.
inline Child start(const fs::path& directory, const std::vector<std::string>& arguments,
                   int standardOutput = kCaptureOutput) {
  return startProgram(CONVERTER_TOOL, directory, arguments, standardOutput);
}

// Waits for the child and collects its output (standard output only when
// captured). A child still running after
// the time limit is killed, and its status is then -SIGKILL. The tool writes
// no more than a line to its pipes, so they cannot fill while it runs.
inline Outcome finish(const Child& child,
                      std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child.pid, SIGKILL);
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Outcome outcome;
  if (child.stdoutFd >= 0) outcome.standardOutput = drain(child.stdoutFd);
  outcome.standardError = drain(child.stderrFd);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.status = -WTERMSIG(status);
  return outcome;
}

inline Outcome runTool(const fs::path& directory, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  return finish(start(directory, arguments), limit);
}

// The names of the entries of directory, sorted.
inline std::vector<std::string> entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh temporary directory for each test, removed afterwards.
class EndToEnd : public ::testing::Test {
 protected:
  test_support::TemporaryFolder folder{"converter-e2e"};
  const fs::path& directory = folder.path();
};

}  // namespace e2e
