#include "modules/fileio/support_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/path_ref.h"

namespace ruvi {
namespace {

constexpr size_t kReadBuffer = 64 * 1024;

// The writes to one file, shared by the streams open on it, so that one holding a window or a length of the file knows
// when another has changed it since.
using WriteCount = std::atomic<uint64_t>;

std::shared_ptr<WriteCount> writesTo(int handle) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return std::make_shared<WriteCount>(0);
  static std::mutex guard;
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<WriteCount>> counts;
  const std::lock_guard lock(guard);
  std::erase_if(counts, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<WriteCount>& entry = counts[{status.st_dev, status.st_ino}];
  std::shared_ptr<WriteCount> count = entry.lock();
  if (!count) entry = count = std::make_shared<WriteCount>(0);
  return count;
}

// A stream over an open descriptor. The position is ours; reads come from a window of the file that a write, or a
// read outside it, replaces. The length is asked of the system again only when the window is replaced, the position
// has reached the length last known or a stream has written since, so that a reader going through the file line by
// line asks once a window and still sees what another writer appends. Another writer's change also drops the window.
class FileSupportStream final : public Component<IZunStream2>, public FileSupportWindow {
 public:
  explicit FileSupportStream(std::string path) : path_(std::move(path)) {}
  ~FileSupportStream() override { closeHandle(); }

  ZunResult Open(StreamMode mode, StreamSettings settings) override {
    if (handle_ >= 0) return kErrStreamAlreadyOpen;
    if (static_cast<int>(mode) > static_cast<int>(StreamMode::Write)) return kErrStreamMode;
    if (static_cast<int>(settings) > static_cast<int>(StreamSettings::Random)) return kErrStreamSettings;
    constexpr int kFlags[] = {O_RDONLY, O_RDWR, O_WRONLY};
    handle_ = ::open(path_.c_str(), kFlags[static_cast<int>(mode)] | O_CLOEXEC);
    if (handle_ < 0) return kErrFileNotFound;
    mode_ = mode;
    settings_ = settings;
    position_ = 0;
    window_.clear();
    end_.reset();
    writes_ = writesTo(handle_);
    return kOk;
  }
  ZunResult Close() override {
    if (handle_ < 0) return kErrStreamNotOpen;
    return closeHandle() ? kOk : kErrInternal;
  }
  ZunResult Read(MutableByteSpan buffer, size_t* count) override {
    if (handle_ < 0) return kErrStreamNotOpen;
    if (mode_ == StreamMode::Write) return kErrStreamMode;
    size_t done = 0;
    if (windowWrites_ != writesSoFar()) window_.clear();
    while (done < buffer.size()) {
      if (!inWindow(position_) && !fill(position_)) return kErrInternal;
      if (!inWindow(position_)) break;  // the end of the file
      const size_t offset = static_cast<size_t>(position_ - windowStart_);
      const size_t take = std::min(buffer.size() - done, window_.size() - offset);
      std::copy_n(window_.begin() + static_cast<ptrdiff_t>(offset), take,
                  buffer.begin() + static_cast<ptrdiff_t>(done));
      done += take;
      position_ += static_cast<int64_t>(take);
    }
    if (count) *count = done;
    if (done == 0 && !buffer.empty()) return kErrEndOfStream;
    return done < buffer.size() && !count ? kErrEndOfStream : kOk;
  }
  ByteSpan bytesAt(int64_t position) override {
    if (handle_ < 0 || mode_ == StreamMode::Write || position < 0) return {};
    if (windowWrites_ != writesSoFar()) window_.clear();
    if (!inWindow(position) && (!fill(position) || !inWindow(position))) return {};
    return ByteSpan(window_).subspan(static_cast<size_t>(position - windowStart_));
  }
  ZunResult ReadAhead(MutableByteSpan buffer, size_t* count) override {
    const int64_t start = position_;
    const ZunResult result = Read(buffer, count);
    position_ = start;
    return result;
  }
  ZunResult Write(ByteSpan bytes, size_t* count) override {
    if (handle_ < 0) return kErrStreamNotOpen;
    if (mode_ == StreamMode::Read) return kErrStreamMode;
    window_.clear();
    // The length known stays known through this stream's own write, unless another has written since.
    if (const uint64_t before = writes_->fetch_add(1, std::memory_order_relaxed); endWrites_ == before) ++endWrites_;
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t written = ::pwrite(handle_, bytes.data() + done, bytes.size() - done, position_);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        // What was written before the failure is in the file, and the end moved with it.
        if (end_) end_ = std::max(*end_, position_);
        return kErrStreamFull;
      }
      done += static_cast<size_t>(written);
      position_ += written;
    }
    if (end_) end_ = std::max(*end_, position_);
    if (count) *count = bytes.size();
    return kOk;
  }
  ZunResult GetPos(int64_t& position) override {
    if (handle_ < 0) return kErrStreamNotOpen;
    position = position_;
    return kOk;
  }
  ZunResult SetPos(int64_t position) override {
    if (handle_ < 0) return kErrStreamNotOpen;
    if (settings_ == StreamSettings::Sequential) return kErrStreamSettings;
    if (position < 0) return kErrStreamPosition;
    position_ = position;
    return kOk;
  }
  ZunResult GetEnd(int64_t& end) override {
    if (handle_ < 0) return kErrStreamNotOpen;
    if (settings_ == StreamSettings::Sequential) return kErrStreamSettings;
    const uint64_t writes = writesSoFar();
    if (!end_ || position_ >= *end_ || endWrites_ != writes) {
      struct stat status {};
      if (::fstat(handle_, &status) != 0) return kErrInternal;
      end_ = status.st_size;
      endWrites_ = writes;
    }
    end = *end_;
    return kOk;
  }
  ZunResult Flush() override {
    if (handle_ < 0) return kErrStreamNotOpen;
    return kOk;  // every write has reached the system already
  }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    if (handle_ < 0) return kErrStreamNotOpen;
    mode = mode_;
    settings = settings_;
    return kOk;
  }
  ZunResult Seek(int64_t offset, SeekOrigin origin) override {
    int64_t base = 0;
    if (origin == SeekOrigin::Current) base = position_;
    if (origin == SeekOrigin::End) {
      if (const ZunResult result = GetEnd(base); failed(result)) return result;
    }
    return SetPos(base + offset);
  }
  ZunResult GetCurrentLength(int64_t& length) override { return GetEnd(length); }

 private:
  uint64_t writesSoFar() const { return writes_->load(std::memory_order_relaxed); }
  bool inWindow(int64_t position) const {
    return !window_.empty() && position >= windowStart_ &&
           position < windowStart_ + static_cast<int64_t>(window_.size());
  }
  bool fill(int64_t position) {
    windowWrites_ = writesSoFar();
    window_.resize(kReadBuffer);
    ssize_t got;
    do {
      got = ::pread(handle_, window_.data(), window_.size(), position);
    } while (got < 0 && errno == EINTR);
    window_.resize(got > 0 ? static_cast<size_t>(got) : 0);
    windowStart_ = position;
    end_.reset();
    return got >= 0;
  }
  bool closeHandle() {
    if (handle_ < 0) return true;
    const bool closed = ::close(handle_) == 0;
    handle_ = -1;
    window_.clear();
    end_.reset();
    writes_.reset();
    return closed;
  }

  std::string path_;
  int handle_ = -1;
  StreamMode mode_ = StreamMode::Read;
  StreamSettings settings_ = StreamSettings::Random;
  int64_t position_ = 0;
  std::vector<uint8_t> window_;
  int64_t windowStart_ = 0;
  std::shared_ptr<WriteCount> writes_;  // to the open file
  uint64_t windowWrites_ = 0;           // before the window was read
  std::optional<int64_t> end_;          // the length last known
  uint64_t endWrites_ = 0;              // and the writes before it was
};

}  // namespace

// A relative path starts in the default folder, the movie's, as every file of the player does; so a file that a
// script creates is the one that it then opens.
ZunResult FileSupportFile::SetPathFromString(std::string_view text) {
  path_ = text;
  if (!text.empty() && !text.starts_with('/')) {
    const std::string absolute = path_ToNative(path_FromText(text));
    if (!absolute.empty()) path_ = absolute;
  }
  return kOk;
}

Ref<IZunPathName> FileSupportFile::GetPath() {
  const Ref<IZunPathName> path = newPathName();
  if (!path_.empty()) path->SetFromString(path_, PathStyle::Slash);
  return path;
}

ZunResult FileSupportFile::NewStream(int64_t, Ref<IZunStream2>& stream) {
  stream = makeRef<FileSupportStream>(path_);
  return kOk;
}

ZunResult FileSupportFile::GetSize(int64_t& size) {
  struct stat status {};
  if (path_.empty() || ::stat(path_.c_str(), &status) != 0) return kErrFileNotFound;
  size = status.st_size;
  return kOk;
}

bool FileSupportFile::Exists() {
  struct stat status {};
  return !path_.empty() && ::stat(path_.c_str(), &status) == 0;
}

bool FileSupportFile::IsFolder() {
  struct stat status {};
  return !path_.empty() && ::stat(path_.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FileSupportFile::IsReadable() {
  struct stat status {};
  return !path_.empty() && ::stat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path_.c_str(), R_OK) == 0;
}

bool FileSupportFile::IsWritable() { return !path_.empty() && ::access(path_.c_str(), W_OK) == 0; }

ZunResult FileSupportFile::Create() {
  if (path_.empty()) return kErrBadParam;
  const int handle = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (handle < 0) return errno == EEXIST ? kErrFileExists : kErrInternal;
  ::close(handle);
  return kOk;
}

ZunResult FileSupportFile::Delete() { return !path_.empty() && ::remove(path_.c_str()) == 0 ? kOk : kErrFileNotFound; }

ZunResult FileSupportFile::CreateFolder() {
  if (path_.empty()) return kErrEmptyPath;
  return file_CreateFolders(path_FromText(path_)) ? kOk : kErrInternal;
}

ZunResult FileSupportFile::GetLeafName(std::string& leaf) {
  if (path_.empty()) return kErrEmptyPath;
  const size_t slash = path_.find_last_of('/');
  if (slash == std::string::npos) return kErrNoLeafName;
  leaf = path_.substr(slash + 1);
  return kOk;
}

// Compared a piece at a time, so that large files need not fit in memory.
ZunResult FileSupportFile::SameContents(IZunFile2& other) {
  auto* file = dynamic_cast<FileSupportFile*>(&other);
  if (!file || !IsReadable() || !file->IsReadable()) return kErrFileNotFound;
  std::ifstream a(path_, std::ios::binary), b(file->path_, std::ios::binary);
  std::vector<char> pieceA(kReadBuffer), pieceB(kReadBuffer);
  while (a && b) {
    a.read(pieceA.data(), std::ssize(pieceA));
    b.read(pieceB.data(), std::ssize(pieceB));
    if (a.gcount() != b.gcount() || !std::equal(pieceA.begin(), pieceA.begin() + a.gcount(), pieceB.begin())) {
      return kErrFileNotFound;
    }
  }
  return a.eof() && b.eof() ? kOk : kErrFileNotFound;
}

}  // namespace ruvi
