#include "posix_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "temporary_folder.h"
#include "textio/io_result.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace textio {
namespace {

namespace fs = std::filesystem;

// Gives a test a temporary folder and the process-wide platform object. That object outlives the
// test, so channels opened here have to be released here.
class PosixPlatformTest : public ::testing::Test {
 protected:
  // The returned code is dropped on purpose: the call is there so that a result left pending by an
  // earlier test does not reach this one's checks.
  void SetUp() override { ioResult(); }
  void TearDown() override { ioResult(); }

  std::string path(const char* leaf) const { return (dir / leaf).string(); }
  // The stream is a temporary that dies at the end of the statement, so the bytes are flushed and
  // the file is closed before put returns.
  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // A file that cannot be opened also comes back as an empty string, so an expected "" does not by
  // itself prove that the file exists.
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Must stay declared before dir: members are initialised in declaration order, and dir is bound
  // to what folder.path() returns.
  test_support::TemporaryFolder folder{"textio_test"};
  const fs::path& dir = folder.path();
  PosixPlatform& platform = posixPlatform();
};

TEST_F(PosixPlatformTest, OpenForReadingRefusesDirectoriesAndMissingFiles) {
  Channel channel = -1;
  // On POSIX a plain open of a directory for reading succeeds, so this refusal needs a check
  // beyond the open itself.
  EXPECT_EQ(platform.openForReading(dir.c_str(), channel), platformFailureCode(EISDIR));
  EXPECT_EQ(platform.openForReading(path("absent").c_str(), channel), platformFailureCode(ENOENT));
  EXPECT_FALSE(fs::exists(path("absent")));  // never created
}

TEST_F(PosixPlatformTest, ReadDeliversTheBytesThenZeroAtTheEnd) {
  put(path("in"), "abc");
  Channel channel = -1;
  ASSERT_EQ(platform.openForReading(path("in").c_str(), channel), 0);
  EXPECT_FALSE(platform.isCharacterDevice(channel));
  std::uint8_t buffer[128];
  // Starts at a value the read cannot deliver here, so a count left unset would show up in the
  // next checks.
  std::size_t delivered = 99;
  EXPECT_EQ(platform.read(channel, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), delivered), "abc");
  // The end of the file is a success with zero bytes, not a failure code.
  EXPECT_EQ(platform.read(channel, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(delivered, 0U);
  EXPECT_EQ(platform.release(channel), 0);
  // Nothing is opened between the two releases; otherwise the freed descriptor number could be in
  // use again and the second release would close the newcomer.
  EXPECT_EQ(platform.release(channel), platformFailureCode(EBADF));
}

TEST_F(PosixPlatformTest, CreateKeepsTheBytesUntilEmptiedAndMakesMode0666LessUmask) {
  // The mask belongs to the whole process, so it is fixed for the test and put back once the new
  // file has been made.
  const mode_t saved = ::umask(022);
  put(path("out"), "old and longer contents");
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting(path("out").c_str(), channel), 0);
  // Creating does not truncate. A caller can therefore take the lock between creating and
  // emptying, while the old bytes are still there.
  EXPECT_EQ(contents(path("out")), "old and longer contents");
  EXPECT_EQ(platform.emptyFile(channel), 0);
  EXPECT_EQ(contents(path("out")), "");
  EXPECT_EQ(platform.release(channel), 0);
  ASSERT_EQ(platform.createForWriting(path("new").c_str(), channel), 0);
  ::umask(saved);
  // The keyword struct is required, because stat also names a function.
  struct stat info {};
  ASSERT_EQ(::stat(path("new").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // 0666 without the bits of 022 leaves 0644; the mask 0777 removes the file type bits from the
  // comparison.
  EXPECT_EQ(info.st_mode & 0777, 0644U);
  EXPECT_EQ(platform.release(channel), 0);
  // A device is neither locked nor emptied.
  ASSERT_EQ(platform.createForWriting("/dev/null", channel), 0);
  EXPECT_EQ(platform.lockForWriting(channel), 0);
  EXPECT_EQ(platform.emptyFile(channel), 0);
  EXPECT_EQ(platform.release(channel), 0);
}

TEST_F(PosixPlatformTest, ALockedTableCannotBeLockedByAnotherProcessUntilReleased) {
  Channel held = -1;
  ASSERT_EQ(platform.createForWriting(path("out").c_str(), held), 0);
  // A process loses its fcntl locks on a file as soon as it closes any descriptor of that file.
  // Calling contents() on "out" while the lock is held would therefore drop it and spoil the first
  // check below.
  ASSERT_EQ(platform.lockForWriting(held), 0);
  // fcntl locks are not inherited: the child is another process that tries.
  const auto lockInAnotherProcess = [&] {
    // The child reports through its exit status: 0 for a lock obtained, 1 for a lock held
    // elsewhere, 2 for another failure, 3 when the file could not be opened. It leaves by _exit so
    // that the test program's exit handlers and buffered output are not run a second time. Both
    // EAGAIN and EACCES count as held, since POSIX allows either.
    const pid_t child = ::fork();
    if (child == 0) {
      Channel own = -1;
      if (platform.createForWriting(path("out").c_str(), own) != 0) ::_exit(3);
      const int code = platform.lockForWriting(own);
      ::_exit(code == 0                                                                    ? 0
              : code == platformFailureCode(EAGAIN) || code == platformFailureCode(EACCES) ? 1
                                                                                           : 2);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    // A child that was killed gives -1, which matches neither expected result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(lockInAnotherProcess(), 1);
  EXPECT_EQ(platform.release(held), 0);
  // The lock the first child tried for was refused, so after the release nothing holds the file
  // and a new child gets it.
  EXPECT_EQ(lockInAnotherProcess(), 0);
}

TEST_F(PosixPlatformTest, SameFileThroughHardAndSymbolicLinks) {
  put(path("a"), "x");
  // Holds the same byte as "a", so a comparison by contents instead of identity would fail for it.
  put(path("other"), "x");
  fs::create_hard_link(path("a"), path("hard"));
  fs::create_symlink(path("a"), path("soft"));
  Channel a = -1;
  ASSERT_EQ(platform.openForReading(path("a").c_str(), a), 0);
  // The first leaf opens "a" a second time: two channels with different numbers still have to
  // count as one file.
  for (const char* leaf : {"a", "hard", "soft", "other"}) {
    Channel channel = -1;
    ASSERT_EQ(platform.openForReading(path(leaf).c_str(), channel), 0) << leaf;
    EXPECT_EQ(platform.isSameFile(a, channel), std::string(leaf) != "other") << leaf;
    platform.release(channel);
  }
  EXPECT_FALSE(platform.isSameFile(a, -1));  // no identity: no file
  platform.release(a);
}

TEST_F(PosixPlatformTest, CreateInAMissingDirectoryFails) {
  Channel channel = -1;
  // Creating makes the last part of a path, not the directories leading to it.
  EXPECT_EQ(platform.createForWriting(path("no/such/dir").c_str(), channel),
            platformFailureCode(ENOENT));
}

TEST_F(PosixPlatformTest, CharacterDeviceIsRecognised) {
  Channel channel = -1;
  ASSERT_EQ(platform.createForWriting("/dev/null", channel), 0);
  EXPECT_TRUE(platform.isCharacterDevice(channel));
  platform.release(channel);
}

TEST_F(PosixPlatformTest, WriterAndReaderRoundTripThroughARealFile) {
  TextWriter writer(platform);
  writer.create(LineText(path("t")));
  // Built alongside the writer's calls: a line takes 5 + 1 + 2 = 8 bytes, so 20 lines make 160
  // bytes, with CR LF after the last one too.
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    writer.writeText(LineText("line "));
    writer.writeChar(static_cast<char>('a' + i));
    writer.endLine();
    expected += std::string("line ") + static_cast<char>('a' + i) + "\r\n";
  }
  // The file is compared and read back only after the close, when the writer has nothing left to
  // hand over.
  writer.close();
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(contents(path("t")), expected);

  TextReader reader(platform);
  reader.open(LineText(path("t")));
  LineText line;
  for (int i = 0; i < 20; ++i) {
    reader.readLine(line);
    // The line end is consumed by readLine but is not part of the text.
    EXPECT_EQ(line.view(), std::string("line ") + static_cast<char>('a' + i));
  }
  // The CR LF after the twentieth line does not begin an empty twenty-first one.
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(ioResult(), 0);
}

// The sizes that the reads of the FIFO test delivered, and how many there
// were, for the writer to wait on.
std::vector<ssize_t> fifoReadSizes;
// Atomic because the writer thread polls it while the reading thread adds to it. The vector needs
// no such care, as only the reading thread touches it.
std::atomic<int> fifoReads{0};

// Stands in for read in the platform's table: makes the real call, notes its result and then
// raises the count that lets the writer go on.
ssize_t readRecordingSizes(int fd, void* buffer, std::size_t count) {
  const ssize_t delivered = ::read(fd, buffer, count);
  fifoReadSizes.push_back(delivered);
  fifoReads.fetch_add(1);
  return delivered;
}

TEST_F(PosixPlatformTest, ReaderOnAFifoWaitsForTheWriterAndSeesItsEnd) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fifoReadSizes.clear();
  fifoReads = 0;
  PosixSystemCalls calls = systemCalls();
  // The other entries stay the system's own, so opening and closing the FIFO are real.
  calls.read = readRecordingSizes;
  PosixPlatform recording(calls);
  // Opening a FIFO for writing blocks until a reader has opened it, so the writer needs its own
  // thread, started before reader.open. The name is computed here and moved into the lambda's own
  // copy.
  std::thread writerThread([name = path("fifo")] {
    const int fd = ::open(name.c_str(), O_WRONLY);
    if (fd < 0) return;
    bool complete = ::write(fd, "ab\r", 3) == 3;
    // The LF goes in only once the reader has taken the CR, so that it has
    // to refill between the two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The deadline keeps a reader that makes no read from hanging the test; the sizes compared at
    // the end then show what happened.
    while (fifoReads.load() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    complete = ::write(fd, "\ncd", 3) == 3 && complete;
    EXPECT_TRUE(complete);
    ::close(fd);
  });
  TextReader reader(recording);
  reader.open(LineText(path("fifo")));
  ASSERT_EQ(ioResult(), 0);
  LineText line;
  reader.readLine(line);
  EXPECT_EQ(line.view(), "ab");
  // "cd" has no line end after it; the line is completed by the writer's close, which makes the
  // next read deliver zero bytes.
  reader.readLine(line);
  EXPECT_EQ(line.view(), "cd");
  EXPECT_TRUE(reader.atEnd());
  // Joined before the final checks, so that the expectation inside the thread has been evaluated
  // too.
  writerThread.join();
  reader.close();
  EXPECT_EQ(ioResult(), 0);
  // CR and LF came in two reads, and the end in a third.
  EXPECT_EQ(fifoReadSizes, (std::vector<ssize_t>{3, 3, 0}));
}

// --- the system calls replaced: interruptions and failure numbers

// What the replaced calls of one kind do: the first `interrupted` calls fail
// with EINTR; then, while failing is set, each fails with errno = number;
// otherwise the real call is made.
struct CallScript {
  // Counts failed and real calls alike since the script was last reset.
  int calls = 0;
  // Compared with the running total of calls, not with the calls made since it was set. To
  // interrupt one more call after five have been made, it has to be 6.
  int interrupted = 0;
  // A flag of its own, because 0 is a number a test may want to fail with.
  bool failing = false;
  int number = 0;

  void failWith(int n) {
    failing = true;
    number = n;
  }
  // Counts a call; returns whether it is to fail, with errno set.
  bool fails() {
    ++calls;
    // Interruptions come first, so a script with both settings gives EINTR until the count is used
    // up and the set number after that.
    if (calls <= interrupted) {
      errno = EINTR;
      return true;
    }
    if (failing) errno = number;
    return failing;
  }
};
CallScript openScript;
CallScript readScript;
CallScript writeScript;
CallScript closeScript;
CallScript cutScript;
CallScript timesScript;

int scriptedOpen(const char* name, int flags, mode_t mode) {
  return openScript.fails() ? -1 : ::open(name, flags, mode);
}
ssize_t scriptedRead(int fd, void* buffer, std::size_t count) {
  return readScript.fails() ? -1 : ::read(fd, buffer, count);
}
ssize_t scriptedWrite(int fd, const void* bytes, std::size_t count) {
  return writeScript.fails() ? -1 : ::write(fd, bytes, count);
}
ssize_t scriptedPwrite(int fd, const void* bytes, std::size_t count, off_t offset) {
  return writeScript.fails() ? -1 : ::pwrite(fd, bytes, count, offset);
}
// The descriptor is released even when the call reports a failure, as
// close(2) does after EINTR.
int scriptedClose(int fd) {
  if (!closeScript.fails()) return ::close(fd);
  const int number = errno;
  ::close(fd);
  errno = number;
  return -1;
}
int scriptedFtruncate(int fd, off_t length) {
  return cutScript.fails() ? -1 : ::ftruncate(fd, length);
}
int scriptedFutimens(int fd, const struct timespec times[2]) {
  return timesScript.fails() ? -1 : ::futimens(fd, times);
}
PosixSystemCalls scriptedCalls() {
  PosixSystemCalls calls = systemCalls();
  calls.open = scriptedOpen;
  calls.read = scriptedRead;
  calls.write = scriptedWrite;
  calls.pwrite = scriptedPwrite;
  calls.close = scriptedClose;
  calls.ftruncate = scriptedFtruncate;
  calls.futimens = scriptedFutimens;
  return calls;
}
const PosixSystemCalls kScriptedCalls = scriptedCalls();

class PosixSystemCallTest : public PosixPlatformTest {
 protected:
  void SetUp() override {
    PosixPlatformTest::SetUp();
    openScript = readScript = writeScript = closeScript = cutScript = timesScript = CallScript{};
  }

  PosixPlatform scripted{kScriptedCalls};
};

TEST_F(PosixSystemCallTest, InterruptedOpenReadWritesAndWriteAtAreRetriedButCloseIsNot) {
  put(path("in"), "abc");
  openScript.interrupted = 3;
  readScript.interrupted = 2;
  writeScript.interrupted = 4;
  closeScript.interrupted = 1;

  Channel in = -1;
  ASSERT_EQ(scripted.openForReading(path("in").c_str(), in), 0);
  // Three interrupted calls and the one that succeeds.
  EXPECT_EQ(openScript.calls, 4);
  std::uint8_t buffer[128];
  std::size_t delivered = 0;
  EXPECT_EQ(scripted.read(in, buffer, sizeof buffer, delivered), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), delivered), "abc");
  EXPECT_EQ(readScript.calls, 3);

  Channel out = -1;
  ASSERT_EQ(scripted.createForWriting(path("out").c_str(), out), 0);
  // The total already stands at 4, above interrupted = 3, so this open goes through at the first
  // attempt.
  EXPECT_EQ(openScript.calls, 5);
  std::size_t taken = 0;
  EXPECT_EQ(scripted.write(out, buffer, delivered, taken), 0);
  EXPECT_EQ(taken, 3U);
  // Four interruptions and one real write of the three bytes.
  EXPECT_EQ(writeScript.calls, 5);
  // writeAt puts its bytes at the offset and leaves the channel's position
  // where it was, so the next write goes on after "abc".
  writeScript.interrupted = 6;
  // "abc" becomes "aXY" with the position still at 3; the write after it adds the first byte of
  // buffer, giving "aXYa".
  const std::uint8_t xy[] = {'X', 'Y'};
  EXPECT_EQ(scripted.writeAt(out, 1, xy, sizeof xy, taken), 0);
  EXPECT_EQ(taken, 2U);
  // Five calls were made before, so only the sixth is interrupted and the seventh writes.
  EXPECT_EQ(writeScript.calls, 7);
  EXPECT_EQ(scripted.write(out, buffer, 1, taken), 0);

  // An interrupted close has released the descriptor all the same: it is
  // reported as done and not tried again, which could release a descriptor
  // opened meanwhile under the same number.
  EXPECT_EQ(scripted.release(out), 0);
  EXPECT_EQ(closeScript.calls, 1);
  EXPECT_EQ(scripted.release(in), 0);
  // The second close is past the single interruption and makes the real call once.
  EXPECT_EQ(closeScript.calls, 2);
  EXPECT_EQ(contents(path("out")), "aXYa");
}

// Cutting a file to length 0 makes some file systems write all of it to the
// disk at its close; an empty file is not cut, only given the times of now.
TEST_F(PosixSystemCallTest, EmptyingCutsAFileWithBytesAndOnlyTouchesAnEmptyOne) {
  const struct {
    const char* bytes;
    int timesInterrupted;  // futimens calls that fail with EINTR first
    int timesFailure;      // the failure number of futimens after those, or 0
    int cuts;
    int timesCalls;
  } cases[] = {
      {"old", 1, 0, 1, 0},
      {"", 1, 0, 0, 2},
      {"", 0, EPERM, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.bytes << "\" " << c.timesFailure);
    cutScript = timesScript = CallScript{};
    timesScript.interrupted = c.timesInterrupted;
    if (c.timesFailure != 0) timesScript.failWith(c.timesFailure);
    put(path("out"), c.bytes);
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("out").c_str(), past, 0), 0);
    Channel channel = -1;
    ASSERT_EQ(scripted.createForWriting(path("out").c_str(), channel), 0);
    EXPECT_EQ(scripted.emptyFile(channel), 0);
    EXPECT_EQ(scripted.release(channel), 0);
    EXPECT_EQ(contents(path("out")), "");
    EXPECT_EQ(cutScript.calls, c.cuts);
    EXPECT_EQ(timesScript.calls, c.timesCalls);
    struct stat info {};
    ASSERT_EQ(::stat(path("out").c_str(), &info), 0);
    EXPECT_GT(info.st_mtim.tv_sec, past[1].tv_sec);
  }
  // A device is neither cut nor touched.
  cutScript = timesScript = CallScript{};
  Channel device = -1;
  ASSERT_EQ(scripted.createForWriting("/dev/null", device), 0);
  EXPECT_EQ(scripted.emptyFile(device), 0);
  EXPECT_EQ(scripted.release(device), 0);
  EXPECT_EQ(cutScript.calls + timesScript.calls, 0);
}

TEST_F(PosixSystemCallTest, FailureNumbersBecomeCodesAboveTheTextLayersOwn) {
  put(path("in"), "abc");
  Channel in = -1;
  ASSERT_EQ(scripted.openForReading(path("in").c_str(), in), 0);
  // The code is 1000 + number as long as that stays below 32767, which is also the ceiling: 31766
  // gives 32766, while 40000 gives 32767. Number 0 goes to the ceiling as well instead of becoming
  // 1000.
  const struct {
    int number;
    int code;
  } cases[] = {
      {EIO, 1000 + EIO},
      {EISCONN, 1000 + EISCONN},  // 106 on Linux, the text layer's "not a number"
      {101, 1101},
      {105, 1105},
      {31766, 32766},  // the largest number that keeps its own code
      {31767, 32767},  // from here on, one code for all
      {40000, 32767},
      {70000, 32767},
      {0, 32767},  // a failure that does not say what failed
  };
  for (const auto& c : cases) {
    readScript.failWith(c.number);
    std::uint8_t buffer[128];
    std::size_t delivered = 99;
    EXPECT_EQ(scripted.read(in, buffer, sizeof buffer, delivered), c.code) << c.number;
    // A failed read must reset the count, so that a caller does not take stale bytes for delivered
    // ones.
    EXPECT_EQ(delivered, 0U) << c.number;
  }
  // The same mapping for every kind of call.
  writeScript.failWith(ENOSPC);
  std::size_t taken = 99;
  const std::uint8_t byte = 'x';
  // A channel opened for reading will do, since the scripted failure comes before the system sees
  // the descriptor.
  EXPECT_EQ(scripted.write(in, &byte, 1, taken), 1000 + ENOSPC);
  openScript.failWith(EACCES);
  Channel other = -1;
  EXPECT_EQ(scripted.createForWriting(path("out").c_str(), other), 1000 + EACCES);
  closeScript.failWith(EIO);
  // scriptedClose really closes the descriptor before it reports EIO, so nothing stays open.
  EXPECT_EQ(scripted.release(in), 1000 + EIO);
}

// Every file seen through fstat with one inode number, each descriptor on a
// device of its own: only the device number tells two files apart.
int fstatWithOneInode(int fd, struct stat* info) {
  if (::fstat(fd, info) != 0) return -1;
  info->st_ino = 7;
  // Two open descriptors have different numbers and so get different devices: 5 and 6 would become
  // 1005 and 1006.
  info->st_dev = static_cast<dev_t>(1000 + fd);
  return 0;
}

TEST_F(PosixSystemCallTest, TheSameFileNeedsTheSameDeviceAsWellAsTheSameInode) {
  PosixSystemCalls calls = systemCalls();
  calls.fstat = fstatWithOneInode;
  PosixPlatform oneInode(calls);
  put(path("a"), "x");
  Channel a = -1;
  Channel b = -1;
  ASSERT_EQ(oneInode.openForReading(path("a").c_str(), a), 0);
  ASSERT_EQ(oneInode.createForWriting(path("b").c_str(), b), 0);
  EXPECT_FALSE(oneInode.isSameFile(a, b));
  // Comparing a channel with itself shows that the first answer came from the device and not from
  // a refusal to match at all.
  EXPECT_TRUE(oneInode.isSameFile(a, a));
  oneInode.release(a);
  oneInode.release(b);
}

// The two locks of the file, as scripted calls see them: F_SETLK fails with
// recordNumber, flock with wholeNumber (0: each succeeds). With tied, a
// flock fails with EWOULDBLOCK while the record lock is held, as where the
// file system makes record locks of flock locks. Other commands are the
// system's.
int recordNumber = 0;
int wholeNumber = 0;
bool tied = false;
bool recordHeld = false;
bool wholeHeld = false;
int fcntlOfTheScript(int fd, int command, struct flock* lock) {
  if (command != F_SETLK) return ::fcntl(fd, command, lock);
  if (recordNumber != 0) {
    errno = recordNumber;
    return -1;
  }
  recordHeld = lock->l_type == F_WRLCK;
  return 0;
}
int flockOfTheScript(int, int operation) {
  const int number = tied && recordHeld ? EWOULDBLOCK : wholeNumber;
  if (number != 0 || operation != (LOCK_EX | LOCK_NB)) {
    errno = number;
    return -1;
  }
  wholeHeld = true;
  return 0;
}

TEST_F(PosixSystemCallTest, AFileSystemWithoutLocksDoesNotStopTheRunButAHeldLockDoes) {
  PosixSystemCalls calls = systemCalls();
  calls.fcntl = fcntlOfTheScript;
  calls.flock = flockOfTheScript;
  PosixPlatform locks(calls);
  Channel out = -1;
  ASSERT_EQ(locks.createForWriting(path("out").c_str(), out), 0);
  const struct {
    int record;  // the failure number of F_SETLK, or 0
    int whole;   // the failure number of flock, or 0
    bool tied;
    int code;
    bool recordHeld;
    bool wholeHeld;
  } cases[] = {
      {0, 0, false, 0, true, true},
      {ENOLCK, 0, false, 0, false, true},
      {EOPNOTSUPP, 0, false, 0, false, true},
      {EINVAL, 0, false, 0, false, true},
      {EAGAIN, 0, false, platformFailureCode(EAGAIN), false, false},
      {EACCES, 0, false, platformFailureCode(EACCES), false, false},
      {0, ENOLCK, false, 0, true, false},
      {0, EOPNOTSUPP, false, 0, true, false},
      {0, EINVAL, false, 0, true, false},
      {ENOLCK, ENOLCK, false, 0, false, false},
      {0, EWOULDBLOCK, false, platformFailureCode(EWOULDBLOCK), false, false},
      {0, 0, true, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.record << " " << c.whole << " " << c.tied);
    recordNumber = c.record;
    wholeNumber = c.whole;
    tied = c.tied;
    recordHeld = wholeHeld = false;
    EXPECT_EQ(locks.lockForWriting(out), c.code);
    if (c.code == 0) {
      EXPECT_EQ(recordHeld, c.recordHeld);
      EXPECT_EQ(wholeHeld, c.wholeHeld);
    }
  }
  locks.release(out);
}

// The dispositions that scripted sigaction calls see and set, in place of
// the process's own.
std::map<int, void (*)(int)> dispositions;
// Keeps sigaction's contract as far as the test needs it: the old disposition is reported before
// the new one is stored, a null pointer skips its half, and a signal not in the map counts as
// SIG_DFL. Only the handler is kept, not the mask or flags.
int sigactionOnTheMap(int signal, const struct sigaction* action, struct sigaction* previous) {
  if (previous != nullptr) {
    *previous = {};
    auto found = dispositions.find(signal);
    previous->sa_handler = found == dispositions.end() ? SIG_DFL : found->second;
  }
  if (action != nullptr) dispositions[signal] = action->sa_handler;
  return 0;
}

// Serves only as an address to register; no signal is raised in the test that uses it.
void noHandler() {}

TEST_F(PosixSystemCallTest, EveryRequestSignalIsHandledUnlessIgnoredAndWriteSignalsAreIgnored) {
  dispositions = {{SIGINT, SIG_IGN}, {SIGHUP, SIG_IGN}, {SIGUSR1, SIG_IGN}};
  PosixSystemCalls calls = systemCalls();
  calls.sigaction = sigactionOnTheMap;
  PosixPlatform signals(calls);
  signals.ignoreWriteSignals();
  signals.setBreakHandler(noHandler);
  signals.setStopHandler(noHandler);
  for (const int ignored : {SIGINT, SIGHUP, SIGUSR1, SIGPIPE, SIGXFSZ}) {
    EXPECT_EQ(dispositions[ignored], SIG_IGN) << ignored;
  }
  for (const int handled : {SIGTERM, SIGQUIT, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,
                            SIGIO, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
    EXPECT_NE(dispositions[handled], SIG_IGN) << handled;
    EXPECT_NE(dispositions[handled], SIG_DFL) << handled;
  }
  // The synchronous faults stay the system's.
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP, SIGABRT}) {
    EXPECT_EQ(dispositions[fault], SIG_DFL) << fault;
  }
}

TEST_F(PosixPlatformTest, ArgumentTextIsTheRecordedWordsJoinedByBlanks) {
  const char* words[] = {"data", "more"};
  // A separate object, so that the recorded words do not stay behind in the process-wide platform.
  PosixPlatform own;
  own.setArguments(2, words);
  std::string joined;
  own.argumentText().forEachByte([&](std::uint8_t b) {
    joined += static_cast<char>(b);
    return true;
  });
  EXPECT_EQ(joined, "data more");
}

// Runs inside the signal's delivery, so it uses write instead of stdio, which is not
// async-signal-safe. Status 255 tells the parent that the message went out; the size less 1 leaves
// off the closing NUL.
void breakForTest() {
  const char message[] = "break seen\n";
  const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
  posixPlatform().exitNow(written > 0 ? 255 : 1);
}

TEST(PosixPlatformDeathTest, BreakRequestRunsTheHandlerWhichEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  // The _Exit(1) after raise is reached only if the handler did not end the process, and its
  // status then fails the test.
  EXPECT_EXIT(
      {
        posixPlatform().setBreakHandler(breakForTest);
        std::raise(SIGINT);
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(255), "break seen");
}

TEST(PosixPlatformDeathTest, HeldBreakRequestRunsTheHandlerOnlyWhenReleased) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  // The order of the two messages is the proof: "still running" could not come first if the raise
  // had run the handler at once.
  EXPECT_EXIT(
      {
        posixPlatform().setBreakHandler(breakForTest);
        posixPlatform().holdBreak();
        std::raise(SIGINT);
        const char message[] = "still running\n";
        if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) std::_Exit(2);
        posixPlatform().releaseBreak();
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(255), "still running\nbreak seen");
}

// Returns, unlike breakForTest, so that ending the process is left to the platform and the parent
// can see which signal did it.
void stopForTest() {
  const char message[] = "stop seen\n";
  if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) std::_Exit(2);
}

// A stop request runs the handler even while the break is held, and the
// process then ends killed by the request's own signal; a signal that was
// ignored when the handler was set stays ignored.
TEST(PosixPlatformDeathTest, StopRequestRunsTheHandlerAndEndsTheProcessByItsSignal) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  // SIGQUIT too, but its default action leaves a core file.
  for (const int signal : {SIGTERM, SIGHUP}) {
    // The break handler is set as well: had it run instead, the child would have exited with 255
    // and not been killed by the signal.
    EXPECT_EXIT(
        {
          posixPlatform().setBreakHandler(breakForTest);
          posixPlatform().setStopHandler(stopForTest);
          posixPlatform().holdBreak();
          std::raise(signal);
          std::_Exit(1);
        },
        ::testing::KilledBySignal(signal), "stop seen")
        << signal;
  }
  // The ignored SIGHUP passes without a message; SIGTERM then shows that the same setStopHandler
  // call did take effect for a signal that was not ignored.
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        posixPlatform().setStopHandler(stopForTest);
        std::raise(SIGHUP);
        const char message[] = "still running\n";
        if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) std::_Exit(2);
        std::raise(SIGTERM);
        std::_Exit(1);
      },
      ::testing::KilledBySignal(SIGTERM), "still running\nstop seen");
}

void stopRaisingABreak() {
  std::raise(SIGINT);
  stopForTest();
}

// A break that arrives while the stop handler runs waits for the end that
// the stop brings: the process still ends by the stop's own signal, not
// with the break's status.
TEST(PosixPlatformDeathTest, AStopDuringWhichABreakArrivesStillEndsByTheStopsSignal) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  EXPECT_EXIT(
      {
        posixPlatform().setBreakHandler(breakForTest);
        posixPlatform().setStopHandler(stopRaisingABreak);
        std::raise(SIGTERM);
        std::_Exit(1);
      },
      ::testing::KilledBySignal(SIGTERM), "stop seen");
}

// Once stops are held on a channel that takes a write at once (a file), a
// stop request is dropped at the end; on a full non-blocking pipe, whose
// writes never wait, the hold comes at once too.
TEST(PosixPlatformDeathTest, AHeldStopIsDroppedAtTheEnd) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  EXPECT_EXIT(
      {
        posixPlatform().setStopHandler(stopForTest);
        const int file = ::open("/dev/null", O_WRONLY);
        posixPlatform().holdStop(file);
        std::raise(SIGTERM);
        std::raise(SIGRTMIN);
        const char message[] = "still running\n";
        if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) std::_Exit(2);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "still running");
  EXPECT_EXIT(
      {
        int ends[2];
        if (::pipe(ends) != 0 || ::fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) std::_Exit(2);
        const char byte = 'x';
        while (::write(ends[1], &byte, 1) == 1) {
        }
        // Were the hold to wait for room, the alarm would end the process.
        ::alarm(10);
        posixPlatform().holdStop(ends[1]);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(PosixPlatformDeathTest, ClosedStandardChannelsAreOccupiedSoThatNoFileTakesTheirNumber) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  // The system gives out the lowest free descriptor, so without the occupying call /dev/null would
  // become channel 0. The write shows that channel 1 is taken by something that refuses output, so
  // text meant for standard output cannot land in a file.
  EXPECT_EXIT(
      {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        PosixPlatform own;
        own.occupyClosedStandardChannels();
        Channel channel = -1;
        const bool opened = own.openForReading("/dev/null", channel) == 0;
        const std::uint8_t byte = 'x';
        std::size_t taken = 0;
        const bool writeFails =
            own.write(STDOUT_FILENO, &byte, 1, taken) == platformFailureCode(EBADF);
        std::_Exit(opened && channel > STDERR_FILENO && writeFails ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PosixPlatformDeathTest, WriteToAPipeWithoutReaderFailsWithEpipe) {
  GTEST_FLAG_SET(death_test_style, CONVERTER_DEATH_TEST_STYLE);
  // With its default action SIGPIPE would kill the process inside the write. Ignoring it first
  // lets the call return EPIPE as a code.
  EXPECT_EXIT(
      {
        posixPlatform().ignoreWriteSignals();
        int ends[2];
        if (::pipe(ends) != 0) std::_Exit(2);
        ::close(ends[0]);
        const std::uint8_t byte = 'x';
        std::size_t taken = 0;
        std::_Exit(
            posixPlatform().write(ends[1], &byte, 1, taken) == platformFailureCode(EPIPE) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace textio
