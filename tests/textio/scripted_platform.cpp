/*
 * Keeps files, links, channels and the standard streams in memory, so that tests can stage input,
 * failures and breaks and then inspect what was written. Opening or creating resolves a name
 * through the links and stores the resulting file name in a channel, which later reads and writes
 * use to find the bytes. The calls that can be made to fail first pass through countCall, whose
 * numbering starts at 1 and runs separately for each kind of call. Scripted events are matched
 * against those numbers, so they must be set before the call they are meant for.
 */
#include "textio/scripted_platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace textio {

// Follows one link only. That is enough because addLink stores a target that is already resolved:
// linking b to a, then c to b, stores c as a.
std::string ScriptedPlatform::fileOf(const std::string& name) const {
  auto link = links_.find(name);
  return link == links_.end() ? name : link->second;
}

std::string ScriptedPlatform::fileOfChannel(Channel channel) const {
  if (channel == kStandardOutputChannel) {
    return standardOutputFile_.empty() ? std::string() : fileOf(standardOutputFile_);
  }
  auto open = channels_.find(channel);
  return open == channels_.end() ? std::string() : fileOf(open->second.name);
}

void ScriptedPlatform::setFile(const std::string& name, std::string_view bytes) {
  files_[fileOf(name)] = std::string(bytes);
}

void ScriptedPlatform::appendToFile(const std::string& name, std::string_view bytes) {
  files_[fileOf(name)].append(bytes);
}

void ScriptedPlatform::removeFile(const std::string& name) {
  // A link is removed by itself and its target keeps its bytes; the file goes only when the name
  // is no link.
  if (links_.erase(name) == 0) files_.erase(name);
}

bool ScriptedPlatform::hasFile(const std::string& name) const {
  return files_.find(fileOf(name)) != files_.end();
}

std::string ScriptedPlatform::fileBytes(const std::string& name) const {
  auto found = files_.find(fileOf(name));
  return found == files_.end() ? std::string() : found->second;
}

// The mark is stored under the name as given, while lookups use the resolved file name, so mark
// the target rather than a link to it.
void ScriptedPlatform::setCharacterDevice(const std::string& name, bool isDevice) {
  devices_[name] = isDevice;
}

void ScriptedPlatform::addLink(const std::string& name, const std::string& target) {
  // A name is either a link or a file, so bytes stored under it earlier are dropped.
  files_.erase(name);
  links_[name] = fileOf(target);
}

void ScriptedPlatform::setStandardInput(std::string_view bytes) {
  standardInput_ = std::string(bytes);
  standardInputOffset_ = 0;
}

void ScriptedPlatform::setArguments(std::vector<std::string> words) {
  argumentWords_ = std::move(words);
  // The pointers lead into argumentWords_, so they are rebuilt after the move and hold until the
  // next setArguments.
  argumentPointers_.clear();
  for (const std::string& word : argumentWords_) argumentPointers_.push_back(word.c_str());
}

void ScriptedPlatform::failCall(PlatformCall kind, int n, int code) {
  failures_.push_back({kind, Failure{n, n, code}});
}

void ScriptedPlatform::failCallsFrom(PlatformCall kind, int n, int code) {
  failures_.push_back({kind, Failure{n, INT_MAX, code}});
}

// n counts writes over all channels together, failed ones included.
void ScriptedPlatform::shortenWrite(int n, std::size_t taken) {
  shortWrites_[n] = taken;
}

// Lists the sizes asked for, not those taken, so failed and shortened writes appear at full size.
std::vector<std::size_t> ScriptedPlatform::writeSizes() const {
  std::vector<std::size_t> sizes;
  for (const WriteRecord& record : writeLog_) sizes.push_back(record.handed);
  return sizes;
}

// target is the resolved file name; standard output is logged under the empty name and an unusable
// channel under "?".
std::vector<std::size_t> ScriptedPlatform::writeSizes(const std::string& target) const {
  std::vector<std::size_t> sizes;
  for (const WriteRecord& record : writeLog_) {
    if (record.target == target) sizes.push_back(record.handed);
  }
  return sizes;
}

std::vector<std::uint64_t> ScriptedPlatform::writeOffsets(const std::string& target) const {
  std::vector<std::uint64_t> offsets;
  for (const WriteRecord& record : writeLog_) {
    if (record.target == target) offsets.push_back(record.offset);
  }
  return offsets;
}

// Breaks are raised before the caller does its work. Where failure ranges overlap, the one added
// last wins: with EIO from call 2 on and then code 5 for call 3, calls 2 and 4 give EIO and call 3
// gives 5.
int ScriptedPlatform::countCall(PlatformCall kind) {
  const int n = ++counts_[index(kind)];
  for (const auto& [breakKind, breakN] : breakCalls_) {
    if (breakKind == kind && breakN == n) requestBreak();
  }
  int code = 0;
  for (const auto& [failingKind, failure] : failures_) {
    if (failingKind == kind && n >= failure.from && n <= failure.to) code = failure.code;
  }
  return code;
}

int ScriptedPlatform::openForReading(const char* name, Channel& channel) noexcept {
  // Recorded before anything can fail, so refused and missing names are listed too.
  namesOpened_.emplace_back(name);
  if (int code = countCall(PlatformCall::kOpenForReading); code != 0) return code;
  if (!hasFile(name)) return ENOENT;
  channel = nextChannel_++;
  channels_[channel] = OpenChannel{fileOf(name), 0, false};
  return 0;
}

int ScriptedPlatform::createForWriting(const char* name, Channel& channel) noexcept {
  namesCreated_.emplace_back(name);
  if (int code = countCall(PlatformCall::kCreate); code != 0) return code;
  const std::string file = fileOf(name);
  files_[file];  // made empty if it did not exist; kept as it is otherwise
  channel = nextChannel_++;
  channels_[channel] = OpenChannel{file, 0, true};
  return 0;
}

int ScriptedPlatform::lockForWriting(Channel) noexcept {
  return countCall(PlatformCall::kLock);
}

int ScriptedPlatform::emptyFile(Channel channel) noexcept {
  if (int code = countCall(PlatformCall::kEmpty); code != 0) return code;
  auto open = channels_.find(channel);
  if (open == channels_.end() || !open->second.forWriting) return EBADF;
  // On a device or pipe this succeeds and changes nothing. The channel's offset stays where it is
  // in either case.
  if (isRegularFile(channel)) files_[open->second.name].clear();
  return 0;
}

int ScriptedPlatform::cutBack(Channel channel, std::uint64_t length) noexcept {
  if (int code = countCall(PlatformCall::kCut); code != 0) return code;
  auto open = channels_.find(channel);
  if (open == channels_.end() || !open->second.forWriting) return EBADF;
  std::string& file = files_[open->second.name];
  // Only ever shortens; a length at or past the end leaves the file alone.
  if (isRegularFile(channel) && length < file.size()) file.resize(static_cast<std::size_t>(length));
  return 0;
}

int ScriptedPlatform::read(Channel channel, std::uint8_t* buffer, std::size_t capacity,
                           std::size_t& delivered) noexcept {
  delivered = 0;
  if (int code = countCall(PlatformCall::kRead); code != 0) return code;
  // The call was just counted, so callCount gives its own number. The offset does not move, and
  // the next read carries on from the same place.
  if (emptyReads_.count(callCount(PlatformCall::kRead)) != 0) return 0;
  const std::string* source = nullptr;
  std::size_t* offset = nullptr;
  if (channel == kStandardInputChannel) {
    source = &standardInput_;
    offset = &standardInputOffset_;
  } else {
    auto open = channels_.find(channel);
    if (open == channels_.end() || open->second.forWriting) return EBADF;
    auto file = files_.find(open->second.name);
    if (file == files_.end()) return 0;  // removed while open: reads as its end
    source = &file->second;
    offset = &open->second.offset;
  }
  std::size_t count = capacity;
  if (readLimit_ != 0) count = std::min(count, readLimit_);
  // The file may have shrunk below the offset. With size 3 and offset 5 the unsigned subtraction
  // would wrap to a huge count.
  if (*offset < source->size())
    count = std::min(count, source->size() - *offset);
  else
    count = 0;
  if (count != 0) std::memcpy(buffer, source->data() + *offset, count);
  *offset += count;
  delivered = count;
  return 0;
}

int ScriptedPlatform::write(Channel channel, const std::uint8_t* bytes, std::size_t count,
                            std::size_t& taken) noexcept {
  return writeSome(channel, false, 0, bytes, count, taken);
}

int ScriptedPlatform::writeAt(Channel channel, std::uint64_t offset, const std::uint8_t* bytes,
                              std::size_t count, std::size_t& taken) noexcept {
  return writeSome(channel, true, offset, bytes, count, taken);
}

// Shared by write and writeAt. A scripted code is held back until the target is known, so that the
// failed write is logged with its file and offset; an unusable channel gives EBADF even then.
int ScriptedPlatform::writeSome(Channel channel, bool atOffset, std::uint64_t at,
                                const std::uint8_t* bytes, std::size_t count, std::size_t& taken) {
  taken = 0;
  const int code = countCall(PlatformCall::kWrite);
  const int n = callCount(PlatformCall::kWrite);
  std::string* target = nullptr;
  std::string targetName;
  std::size_t* offset = nullptr;
  // Plain writes to standard output append: the offset is taken afresh from the current size, and
  // advancing this local copy has no lasting effect.
  std::size_t standardOffset = standardOutput_.size();
  if (channel == kStandardOutputChannel) {
    target = &standardOutput_;
    offset = &standardOffset;
  } else {
    auto open = channels_.find(channel);
    if (open == channels_.end() || !open->second.forWriting) {
      writeLog_.push_back({"?", count, 0, EBADF, at});
      return EBADF;
    }
    targetName = open->second.name;
    target = &files_[targetName];
    offset = &open->second.offset;
  }
  // writeAt: at the offset given, the channel's own left where it is.
  std::size_t positional = static_cast<std::size_t>(at);
  if (atOffset) offset = &positional;
  if (code != 0) {
    // Nothing is stored and the offset stays, so a repeated write lands at the same place.
    writeLog_.push_back({targetName, count, 0, code, *offset});
    return code;
  }
  std::size_t accepted = count;
  if (auto shortened = shortWrites_.find(n); shortened != shortWrites_.end()) {
    accepted = std::min(accepted, shortened->second);
  }
  const std::size_t start = *offset;
  // A gap before the start is filled with zero bytes: 3 bytes written at offset 5 of a 2-byte file
  // make it 8 long, with bytes 2 to 4 zero.
  if (target->size() < start + accepted) target->resize(start + accepted);
  if (accepted != 0)
    target->replace(start, accepted, reinterpret_cast<const char*>(bytes), accepted);
  *offset += accepted;
  taken = accepted;
  writeLog_.push_back({targetName, count, accepted, 0, start});
  // Runs last, so the action finds the bytes stored and the write logged.
  if (auto action = writeActions_.find(n); action != writeActions_.end()) action->second();
  return 0;
}

int ScriptedPlatform::release(Channel channel) noexcept {
  const int code = countCall(PlatformCall::kRelease);
  auto open = channels_.find(channel);
  if (open == channels_.end()) return code != 0 ? code : EBADF;
  // The channel is gone even when a failure is scripted, so a second release finds nothing to
  // close.
  channels_.erase(open);
  return code;
}

bool ScriptedPlatform::isCharacterDevice(Channel channel) noexcept {
  if (channel == kStandardOutputChannel) return standardOutputIsDevice_;
  auto open = channels_.find(channel);
  if (open == channels_.end()) return false;
  auto device = devices_.find(open->second.name);
  return device != devices_.end() && device->second;
}

bool ScriptedPlatform::isRegularFile(Channel channel) noexcept {
  if (isCharacterDevice(channel)) return false;
  if (channel == kStandardOutputChannel) return true;
  auto open = channels_.find(channel);
  return open != channels_.end() && pipes_.count(open->second.name) == 0;
}

bool ScriptedPlatform::isSameFile(Channel one, Channel other) noexcept {
  const std::string file = fileOfChannel(one);
  // The empty name stands for no known file, so two such channels do not count as the same.
  return !file.empty() && file == fileOfChannel(other);
}

FileLook ScriptedPlatform::lookAtFile(const char* name, Channel compared) noexcept {
  FileLook look;
  const std::string file = fileOf(name);
  if (files_.count(file) == 0) {
    look.kind = FileLook::Kind::kMissing;
    look.folderTakesFiles = true;
    return look;
  }
  const auto device = devices_.find(file);
  const bool special = (device != devices_.end() && device->second) || pipes_.count(file) != 0;
  look.kind = special ? FileLook::Kind::kDevice : FileLook::Kind::kFile;
  look.writable = true;
  look.sameAsChannel = file == fileOfChannel(compared);
  return look;
}

ArgumentText ScriptedPlatform::argumentText() noexcept {
  return ArgumentText(argumentPointers_.data(), static_cast<int>(argumentPointers_.size()));
}

void ScriptedPlatform::requestBreak() {
  if (breakHeld_) {
    // A flag, not a counter: several breaks during one hold reach the handler once.
    breakPending_ = true;
  } else if (breakHandler_ != nullptr) {
    breakHandler_();
  }
}

void ScriptedPlatform::releaseBreak() noexcept {
  // Both flags are cleared before the handler runs, so a break requested inside it is neither held
  // nor delivered a second time by this call.
  breakHeld_ = false;
  if (breakPending_) {
    breakPending_ = false;
    if (breakHandler_ != nullptr) breakHandler_();
  }
}

void ScriptedPlatform::exitNow(int status) noexcept {
  std::fprintf(stderr, "ScriptedPlatform::exitNow(%d)\n", status);
  std::fflush(stderr);
  // Ends the process without running destructors or exit handlers, which is why the message is
  // flushed first.
  std::_Exit(status);
}

}  // namespace textio
