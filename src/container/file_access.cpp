/*
 * Puts one reading interface over two kinds of source: a local file, whose size is measured once
 * at opening, and a stream that may still be growing. Callers ask reach() whether the bytes up to
 * some end are there, are still to come or will not come, and fetch them with read(). Small reads
 * of a local file are served from a window kept in memory.
 */
#include "container/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace ruvi {
namespace {

// The file that open() found, whatever the current folder becomes later.
std::string absolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If the path cannot be made absolute, it is kept as it was given.
  return error ? path : absolute.lexically_normal().string();
}

// Keeps the file open, so that it stays readable when a save replaces it.
class LocalFileAccess final : public FileAccess {
 public:
  // Takes over the descriptor, which the destructor closes.
  LocalFileAccess(int descriptor, uint64_t size, std::string path)
      : descriptor_(descriptor), size_(size), path_(std::move(path)) {}
  ~LocalFileAccess() override { close(descriptor_); }

  uint64_t arrived() override { return size_; }
  std::string localPath() const override { return path_; }

  ChunkError read(uint64_t offset, std::span<uint8_t> out) override {
    // Set before any test, so a read that fails moves the position too.
    position_ = offset + out.size();
    if (offset + out.size() > size_) return ChunkError::EndOfFile;
    // Larger reads go straight into the caller's buffer and leave the window as it is.
    if (out.size() > kSmallRead) return readFully(offset, out);
    // A read of 100 bytes at 5000 in a large file fills the window from 5000 up to 21,384. One of
    // 200 bytes at 6000 then needs no system call, while one of 200 at 21,300 runs past the end
    // and refills the window from there.
    if (offset < windowOffset_ || offset + out.size() > windowOffset_ + window_.size()) {
      windowOffset_ = offset;
      // Cannot go below zero, as the test above has kept the offset within the file.
      window_.resize(std::min<uint64_t>(kWindowSize, size_ - offset));
      if (readFully(offset, window_) != ChunkError::None) {
        // A half-filled window must not serve later reads. The bytes asked for are then tried
        // alone, since the trouble may lie further on in the window.
        window_.clear();
        return readFully(offset, out);
      }
    }
    std::copy_n(window_.begin() + (offset - windowOffset_), out.size(), out.begin());
    return ChunkError::None;
  }

 private:
  // Member records are small and lie side by side: one system call fetches many of them.
  static constexpr size_t kSmallRead = 1024;
  static constexpr size_t kWindowSize = 16 * 1024;

  ChunkError readFully(uint64_t offset, std::span<uint8_t> out) const {
    while (!out.empty()) {
      // May bring fewer bytes than asked for, hence the loop; an interrupted call is simply
      // repeated. A count of 0 means that the file now ends before the size measured at opening.
      const ssize_t count = pread(descriptor_, out.data(), out.size(), static_cast<off_t>(offset));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return count == 0 ? ChunkError::EndOfFile : ChunkError::Io;
      out = out.subspan(count);
      offset += count;
    }
    return ChunkError::None;
  }

  int descriptor_;
  uint64_t size_;
  std::string path_;
  Bytes window_;
  uint64_t windowOffset_ = 0;
};

class StreamFileAccess final : public FileAccess {
 public:
  explicit StreamFileAccess(Ref<IZunStream2> stream) : stream_(std::move(stream)) {}

  uint64_t arrived() override {
    int64_t length = 0;
    // A stream that cannot tell its length counts as having delivered nothing.
    return failed(stream_->GetCurrentLength(length)) ? 0 : length;
  }

  bool isComplete() override {
    bool complete = false;
    // A status that cannot be had counts as complete, so that reach() answers EndOfFile instead of
    // leaving the caller to wait for bytes that may not come.
    return failed(strm_ReadAheadStatus(*stream_, complete)) || complete;
  }

  ChunkError read(uint64_t offset, std::span<uint8_t> out) override {
    position_ = offset + out.size();
    if (out.empty()) return ChunkError::None;
    ZunResult result = stream_->SetPos(static_cast<int64_t>(offset));
    if (result == kOk) result = stream_->Read(out, nullptr);
    if (result == kErrDataNotAvailable) return ChunkError::StillArriving;
    return result == kOk ? ChunkError::None : result == kErrEndOfStream ? ChunkError::EndOfFile : ChunkError::Io;
  }

  IZunStream2* netStream() override { return stream_.get(); }

 private:
  Ref<IZunStream2> stream_;
};

}  // namespace

// A download may finish between the two questions, so a short file is measured again once it is known to be complete.
ChunkError FileAccess::reach(uint64_t end) {
  if (end <= arrived()) return ChunkError::None;
  const bool complete = isComplete();
  if (end <= arrived()) return ChunkError::None;
  return complete ? ChunkError::EndOfFile : ChunkError::StillArriving;
}

ZunResult strm_ReadAheadStatus(IZunStream2& stream, bool& done) {
  int64_t available = 0;
  int64_t total = 0;
  ZunResult result = stream.GetCurrentLength(available);
  if (result == kOk) result = stream.GetEnd(total);
  // Done only when both lengths are known and equal. A length that is not available yet is no
  // failure: the result turns into kOk with `done` false.
  done = result == kOk && available == total;
  return result == kErrDataNotAvailable ? kOk : result;
}

Ref<FileAccess> openLocalFileAccess(const std::string& path, ChunkError& error) {
  return openLocalFileAccess(path, error, path);
}

// `path` is what gets opened, `name` what localPath() answers from; they differ when a draft is
// opened that is to take another file's name.
Ref<FileAccess> openLocalFileAccess(const std::string& path, ChunkError& error, const std::string& name) {
  // O_NONBLOCK keeps the call from hanging on a pipe without a writer, which the test for a
  // regular file then turns away.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    error = errno == ENOENT || errno == ENOTDIR ? ChunkError::NotFound : ChunkError::Locked;
    return nullptr;
  }
  struct stat status {};
  const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  // Made even for something that is not a regular file, so that its destructor closes the
  // descriptor on that path as well.
  const Ref<FileAccess> access = makeRef<LocalFileAccess>(descriptor, status.st_size, absolutePath(name));
  error = regular ? ChunkError::None : ChunkError::NotAContainer;
  return regular ? access : nullptr;
}

Ref<FileAccess> newStreamFileAccess(Ref<IZunStream2> stream) { return makeRef<StreamFileAccess>(std::move(stream)); }

}  // namespace ruvi
