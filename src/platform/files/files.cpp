/*
 * Wraps the POSIX file calls for paths given as `PathRef`, and replaces files by way of a draft.
 * Paths become native text before the system sees them; a network address becomes empty text,
 * which the system answers with ENOENT. Calls that act on files turn `errno` into an `ErrorWord`
 * through one check, while the plain queries answer without posting. Saves end in
 * `file_SaveThrough`, which creates the draft, has it filled, flushes it, and then renames it or
 * leaves that to the `FileSaveGroup` open on the thread.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/base/error_word.h"
#include "platform/files/save_faults.h"

namespace ruvi {
namespace {

constexpr size_t kFileBlockSize = 4096;
// Before the process's umask takes its bits away.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Turns the outcome of a system call into ours.
bool checked(bool succeeded) {
  if (succeeded) return true;
  // Reads `errno`, so no other system call may come between the one that failed and this.
  switch (errno) {
    case ENOENT:
    case ENOTDIR: err_Post(ErrorWord::NotFound); break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: err_Post(ErrorWord::NotPermitted); break;
    default: err_Post(ErrorWord::TransferFailed);
  }
  return false;
}

// Posts no error word, so it can be used to probe for files that may well be missing. Links are
// followed.
std::optional<struct stat> statusOf(const PathRef& path) {
  struct stat status {};
  return stat(path_ToNative(path).c_str(), &status) == 0 ? std::optional(status) : std::nullopt;
}

// The step that the next save is to fail at; none when negative.
std::atomic<int> failingSaveStep = -1;

constexpr int kTempNameCount = 10000;  // four digits
// Goes on from call to call, so that names asked for without making their files still differ from each other.
std::atomic<int> nextTempNumber = 0;

// Fails as the system does, so that the caller sees the same error word.
bool failWith(int error) {
  errno = error;
  return checked(false);
}

// Owns the descriptor and closes it. Each transfer carries its own position, so the descriptor's
// file offset is never relied on. `failing` makes one step of a save fail on purpose.
class FileDevice final : public BufStream::Device {
 public:
  explicit FileDevice(int descriptor, std::optional<SaveStep> failing = std::nullopt)
      : descriptor_(descriptor), failing_(failing) {}
  ~FileDevice() override { close(descriptor_); }

  size_t readAt(int64_t position, MutableByteSpan buffer) override {
    const ssize_t count = TEMP_FAILURE_RETRY(pread(descriptor_, buffer.data(), buffer.size(), position));
    // A failed read looks like the end of the file to the caller, apart from the posted error
    // word.
    return checked(count >= 0) ? count : 0;
  }
  bool writeAt(int64_t position, ByteSpan bytes) override {
    if (failing_ == SaveStep::Write) return failWith(ENOSPC);
    while (!bytes.empty()) {
      const ssize_t count = TEMP_FAILURE_RETRY(pwrite(descriptor_, bytes.data(), bytes.size(), position));
      if (!checked(count > 0)) return false;
      // The system may take fewer bytes than it was given, so the rest goes out in another round
      // from where it stopped.
      bytes = bytes.subspan(count);
      position += count;
    }
    return true;
  }
  // Moves the file offset, which no read or write here uses. A failed seek gives -1, reported as
  // 0.
  int64_t length() override { return std::max<int64_t>(0, lseek(descriptor_, 0, SEEK_END)); }
  bool flush() override {
    if (failing_ == SaveStep::Flush) return failWith(EIO);
    return checked(fdatasync(descriptor_) == 0);
  }

 private:
  int descriptor_;
  std::optional<SaveStep> failing_;
};

std::unique_ptr<BufStream> openStream(const PathRef& path, int flags, StreamAccess access,
                                      std::optional<SaveStep> failing = std::nullopt) {
  // Without O_NONBLOCK, opening a FIFO for reading could wait for a writer and hang before the
  // check for a regular file is reached.
  const int descriptor = open(path_ToNative(path).c_str(), flags | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
  if (!checked(descriptor >= 0)) return nullptr;
  // Made before the file is checked, so that the early return below closes the descriptor too.
  auto device = std::make_unique<FileDevice>(descriptor, failing);
  if (struct stat status{}; fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    err_Post(ErrorWord::NotPermitted);
    return nullptr;
  }
  return std::make_unique<BufStream>(std::move(device), access, kFileBlockSize);
}

}  // namespace

// A relative path counts as a network address too when the default folder is one.
bool file_Exists(const PathRef& path) { return (!path.empty() && path_MakeAbsolute(path).isUrl()) || statusOf(path); }

bool file_IsFolder(const PathRef& path) {
  const auto status = statusOf(path);
  return status && S_ISDIR(status->st_mode);
}

bool file_IsReadable(const PathRef& path) { return access(path_ToNative(path).c_str(), R_OK) == 0; }

bool file_IsLocked(const PathRef& path) {
  const auto status = statusOf(path);
  // The mode bits are looked at as well because `access` lets root write to a file that has none
  // of them set. A missing file is not locked.
  return status && (!(status->st_mode & kWriteBits) || access(path_ToNative(path).c_str(), W_OK) != 0);
}

bool file_SetLocked(const PathRef& path, bool locked) {
  const auto status = statusOf(path);
  // Locking clears all three write bits, unlocking gives back only the owner's: 0664 becomes 0444,
  // then 0644.
  return checked(status && chmod(path_ToNative(path).c_str(),
                                 locked ? status->st_mode & ~kWriteBits : status->st_mode | S_IWUSR) == 0);
}

std::optional<int64_t> file_GetSize(const PathRef& path) {
  const auto status = statusOf(path);
  return status ? std::optional<int64_t>(status->st_size) : std::nullopt;
}

std::optional<uint64_t> file_GetFreeSpace(const PathRef& path) {
  std::error_code error;
  const auto space = std::filesystem::space(path_ToNative(path), error);
  return error ? std::nullopt : std::optional<uint64_t>(space.available);
}

std::optional<VolumeInfo> file_GetVolumeInfo(const PathRef& path) {
  struct statvfs volume {};
  if (statvfs(path_ToNative(path).c_str(), &volume) != 0) return std::nullopt;
  // Free blocks are counted in units of `f_frsize`, so the product of the two fields is the space
  // in bytes open to unprivileged users.
  return VolumeInfo{volume.f_frsize, volume.f_bavail};
}

bool file_CreateFolders(const PathRef& path) {
  std::error_code error;
  std::filesystem::create_directories(path_ToNative(path), error);
  // The library reports through `error`, but the check reads `errno`. The bool that
  // `create_directories` returns is of no use here: it is false for folders that already exist.
  errno = error.value();
  return checked(!error);
}

bool file_Delete(const PathRef& path) { return checked(unlink(path_ToNative(path).c_str()) == 0); }
bool file_DeleteFolder(const PathRef& path) { return checked(rmdir(path_ToNative(path).c_str()) == 0); }

bool file_Rename(const PathRef& from, const PathRef& to) {
  return checked(rename(path_ToNative(from).c_str(), path_ToNative(to).c_str()) == 0);
}

bool file_Exchange(const PathRef& a, const PathRef& b) {
  // Swaps the two names in one step, so neither is ever missing; both must exist.
  return checked(renameat2(AT_FDCWD, path_ToNative(a).c_str(), AT_FDCWD, path_ToNative(b).c_str(), RENAME_EXCHANGE) ==
                 0);
}

bool file_Copy(const PathRef& from, const PathRef& to) {
  // Opened before the save starts, so a missing source leaves the target alone. Only contents are
  // copied: permission bits come from the old target or the umask.
  const auto source = strm_OpenFile(from, StreamAccess::Read);
  return source && file_Save(to, [&](BufStream& out) { return strm_CopyRange(out, 0, *source, 0, source->length()); });
}

bool file_MakeTempName(PathRef& path, std::string_view suffix, bool create) {
  for (int tried = 0; tried < kTempNameCount; ++tried) {
    int number = nextTempNumber.load();
    // Takes the number and moves the counter on in one step, so two threads do not get the same
    // one; 9999 is followed by 0.
    while (!nextTempNumber.compare_exchange_weak(number, (number + 1) % kTempNameCount)) {
    }
    PathRef candidate = path;
    if (!path_Append(candidate, fmt::format("temp{:04}{}", number, suffix))) return false;
    if (statusOf(candidate)) continue;
    if (create && !openStream(candidate, O_RDWR | O_CREAT | O_EXCL, StreamAccess::ReadWrite)) {
      // Another process made the file after the check above, so the next number is tried. `path`
      // changes only on success.
      if (errno == EEXIST) continue;
      return false;
    }
    path = candidate;
    return true;
  }
  return false;
}

std::unique_ptr<BufStream> strm_OpenFile(const PathRef& path, StreamAccess access) {
  return openStream(path, access == StreamAccess::Read ? O_RDONLY : O_RDWR, access);
}

std::unique_ptr<BufStream> strm_CreateFile(const PathRef& path) {
  return openStream(path, O_RDWR | O_CREAT | O_TRUNC, StreamAccess::ReadWrite);
}

std::optional<Bytes> file_ReadAll(const PathRef& path) {
  const auto stream = strm_OpenFile(path, StreamAccess::Read);
  return stream ? stream->readRest() : std::nullopt;
}

// Shared by all threads and used up by the next save on any of them, even one that fails before it
// reaches this step.
void file_FailNextSave(SaveStep step) { failingSaveStep = static_cast<int>(step); }

namespace {

// Innermost group open on this thread; `outer_` links it to the ones around it.
thread_local FileSaveGroup* openGroup = nullptr;

constexpr std::string_view kDraftSuffix = ".ruvi-draft";

// The draft's name: the target's with the suffix. A name that leaves no room for the suffix within the longest a
// file system takes keeps what fits, whole characters, and a digest of the whole name, which keeps it the target's.
std::string draftName(const std::string& leaf) {
  std::string name = leaf + std::string(kDraftSuffix);
  if (name.size() <= NAME_MAX) return name;
  uint64_t digest = 0xcbf29ce484222325;  // FNV-1a
  // The cast keeps bytes above 0x7F from being sign-extended into the digest.
  for (const char byte : leaf) digest = (digest ^ static_cast<uint8_t>(byte)) * 0x100000001b3;
  const std::string tail = fmt::format("-{:016x}{}", digest, kDraftSuffix);
  // With a NAME_MAX of 255, names of up to 244 bytes take the plain suffix. For longer ones the
  // tail is 1 + 16 + 11 = 28 bytes, so at most 227 bytes of the name stay, fewer when the cut
  // would fall inside a UTF-8 character.
  size_t kept = NAME_MAX - tail.size();
  while (kept > 0 && (static_cast<uint8_t>(leaf[kept]) & 0xC0) == 0x80) --kept;
  return leaf.substr(0, kept) + tail;
}

// The draft of a save, beside its target and named for it.
}  // namespace

std::optional<PathRef> file_DraftOf(const PathRef& target) {
  // In the target's own folder, since a rename cannot cross file systems.
  PathRef draft = path_GetFolder(target);
  if (!path_Append(draft, draftName(path_GetLeafName(target)))) return std::nullopt;
  return draft;
}

FileSaveGroup::FileSaveGroup() : outer_(std::exchange(openGroup, this)) {}

FileSaveGroup::~FileSaveGroup() {
  // After a commit the list is empty, so this removes only the drafts of an abandoned group. Its
  // waiting steps are dropped unrun.
  for (const Draft& left : drafts_) unlink(path_ToNative(left.draft).c_str());
  if (openGroup == this) openGroup = outer_;
}

bool FileSaveGroup::commit() {
  // Saves made after the commit are no longer the group's.
  if (openGroup == this) openGroup = outer_;
  // Emptied before anything can fail, so the destructor does not remove these drafts again.
  std::vector<Draft> drafts = std::exchange(drafts_, {});
  std::vector<std::function<void()>> then = std::exchange(whenSaved_, {});
  // Nothing is renamed yet: drafts and steps pass to the outer group, whose own commit decides.
  // True here means only that they were handed over.
  if (outer_) {
    outer_->drafts_.insert(outer_->drafts_.end(), drafts.begin(), drafts.end());
    for (auto& step : then) outer_->whenSaved_.push_back(std::move(step));
    return true;
  }
  // If the second of three renames fails, the first target keeps its new contents, the second and
  // third drafts are removed, and no waiting step runs.
  for (auto draft = drafts.begin(); draft != drafts.end(); ++draft) {
    if (!file_Rename(draft->draft, draft->target)) {
      for (; draft != drafts.end(); ++draft) unlink(path_ToNative(draft->draft).c_str());
      return false;
    }
  }
  for (const auto& step : then) step();
  return true;
}

// Does not look at whether a save succeeded, so call it only after one that did.
void file_WhenSaved(std::function<void()> then) {
  if (openGroup) return openGroup->whenSaved_.push_back(std::move(then));
  then();
}

bool file_SaveThrough(const PathRef& path, const std::function<bool(const PathRef& draft)>& write) {
  // Taken before any early return, so that a planned failure cannot linger and hit a later save.
  const int failing = failingSaveStep.exchange(-1);
  const auto failingStep = failing < 0 ? std::nullopt : std::optional(static_cast<SaveStep>(failing));
  if (path.empty()) return false;
  // A group may rename long after this, when the default folder has changed; absolute paths still
  // lead to the same files.
  const PathRef target = path_MakeAbsolute(path);
  // A file that may not be written is not replaced either, by whoever saves it: even root, who could, leaves it.
  if (file_Exists(target) && file_IsLocked(target)) return failWith(EACCES);
  const std::optional<PathRef> named = file_DraftOf(target);
  if (!named) return false;
  const PathRef& draft = *named;
  // A second save of one target in a group replaces the first one's draft.
  if (openGroup) std::erase_if(openGroup->drafts_, [&](const auto& left) { return path_Equal(left.draft, draft); });
  // Only a save cut short leaves a draft of this name, and it holds nothing that is kept.
  if (const auto left = statusOf(draft); left && S_ISREG(left->st_mode)) unlink(path_ToNative(draft).c_str());
  // O_EXCL refuses anything that still holds the name, links included. The stream is dropped at
  // once, as only the empty file is wanted for `write` to open.
  if (!openStream(draft, O_RDWR | O_CREAT | O_EXCL, StreamAccess::ReadWrite)) return false;
  // The rename puts a new file in the old one's place, so the old permission bits must be copied
  // over.
  if (const auto old = statusOf(target)) chmod(path_ToNative(draft).c_str(), old->st_mode);
  const auto written = [&] { return failingStep == SaveStep::Write ? failWith(ENOSPC) : write(draft); };
  const auto flushed = [&] {
    // The writer has closed its own stream by now, but `fdatasync` works on the file, so a fresh
    // descriptor puts that data on the disk too. Renaming first could leave the target's name on
    // unwritten data after a crash.
    const auto stream = openStream(draft, O_RDWR, StreamAccess::ReadWrite, failingStep);
    return stream && stream->flush();
  };
  const auto renamed = [&] {
    if (failingStep == SaveStep::Rename) return failWith(EIO);
    if (!openGroup) return file_Rename(draft, target);
    openGroup->drafts_.push_back({draft, target});
    return true;
  };
  // Each step runs only if the one before it succeeded.
  if (written() && flushed() && renamed()) return true;
  file_Delete(draft);
  return false;
}

bool file_Save(const PathRef& path, const std::function<bool(BufStream&)>& write) {
  return file_SaveThrough(path, [&write](const PathRef& draft) {
    // The draft already exists, so no O_CREAT. The stream closes when the lambda returns, before
    // the draft is reopened for its flush.
    const auto stream = openStream(draft, O_RDWR, StreamAccess::ReadWrite);
    return stream && write(*stream) && stream->flush();
  });
}

bool file_Save(const PathRef& path, ByteSpan contents) {
  return file_Save(path, [&](BufStream& out) { return out.write(contents); });
}

}  // namespace ruvi
