/*
 * Reads and writes a file at a position kept in the object, with pread and pwrite, so the
 * descriptor's own offset plays no part. Open takes the descriptor and a write count shared by the
 * streams on the same file; Read and bytesAt work from a window that fill loads, and drop it when
 * that count has moved. Write raises the count, so other streams notice. closeHandle undoes Open,
 * and the stream can then be opened again.
 */
#include "modules/fileio/support_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace ruvi {
namespace {

constexpr size_t kReadBuffer = 64 * 1024;

// Gives streams on the same file one count, found by device and inode, so that two paths to one
// file share it too. If fstat fails, the stream gets a count of its own.
std::shared_ptr<FileSupportStream::WriteCount> writesTo(int handle) {
  using WriteCount = FileSupportStream::WriteCount;
  struct stat status {};
  if (::fstat(handle, &status) != 0) return std::make_shared<WriteCount>(0);
  static std::mutex guard;
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<WriteCount>> counts;
  const std::lock_guard lock(guard);
  // The map holds weak references, so a count lives as long as its streams. Dead entries go first,
  // which keeps the map from growing with each file opened.
  std::erase_if(counts, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<WriteCount>& entry = counts[{status.st_dev, status.st_ino}];
  std::shared_ptr<WriteCount> count = entry.lock();
  if (!count) entry = count = std::make_shared<WriteCount>(0);
  return count;
}

}  // namespace

ZunResult FileSupportStream::Open(StreamMode mode, StreamSettings settings) {
  if (handle_ >= 0) return kErrStreamAlreadyOpen;
  // The mode is the index into kFlags below, so a value past Write must be turned away first.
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

ZunResult FileSupportStream::Close() {
  if (handle_ < 0) return kErrStreamNotOpen;
  return closeHandle() ? kOk : kErrInternal;
}

size_t FileSupportStream::peek(int64_t position, MutableByteSpan buffer) {
  if (handle_ < 0 || mode_ == StreamMode::Write) return 0;
  ssize_t got;
  do {
    got = ::pread(handle_, buffer.data(), buffer.size(), position);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<size_t>(got) : 0;
}

ZunResult FileSupportStream::Read(MutableByteSpan buffer, size_t* count) {
  if (handle_ < 0) return kErrStreamNotOpen;
  if (mode_ == StreamMode::Write) return kErrStreamMode;
  size_t done = 0;
  if (windowWrites_ != writesSoFar()) window_.clear();
  while (done < buffer.size()) {
    // fill succeeds with an empty window at the end of the file, so the second test tells the end
    // from a failure.
    if (!inWindow(position_) && !fill(position_)) return kErrInternal;
    if (!inWindow(position_)) break;  // the end of the file
    const size_t offset = static_cast<size_t>(position_ - windowStart_);
    // With a full window from 0, the position at 65530 and 10 bytes wanted, this takes 6; the next
    // pass fills from 65536 and takes 4.
    const size_t take = std::min(buffer.size() - done, window_.size() - offset);
    std::copy_n(window_.begin() + static_cast<ptrdiff_t>(offset), take, buffer.begin() + static_cast<ptrdiff_t>(done));
    done += take;
    position_ += static_cast<int64_t>(take);
  }
  if (count) *count = done;
  if (done == 0 && !buffer.empty()) return kErrEndOfStream;
  // A short read counts as success only when the caller gets the count: 100 bytes for a buffer of
  // 200 give kOk with count, kErrEndOfStream without.
  return done < buffer.size() && !count ? kErrEndOfStream : kOk;
}

ByteSpan FileSupportStream::bytesAt(int64_t position) {
  if (handle_ < 0 || mode_ == StreamMode::Write || position < 0) return {};
  if (windowWrites_ != writesSoFar()) window_.clear();
  if (!inWindow(position) && (!fill(position) || !inWindow(position))) return {};
  return ByteSpan(window_).subspan(static_cast<size_t>(position - windowStart_));
}

ZunResult FileSupportStream::ReadAhead(MutableByteSpan buffer, size_t* count) {
  const int64_t start = position_;
  const ZunResult result = Read(buffer, count);
  position_ = start;
  return result;
}

ZunResult FileSupportStream::Write(ByteSpan bytes, size_t* count) {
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
  // Writing 20 bytes at 90 in a file of 100 moves the known end to 110; a write that stays inside
  // leaves it.
  if (end_) end_ = std::max(*end_, position_);
  if (count) *count = bytes.size();
  return kOk;
}

ZunResult FileSupportStream::GetPos(int64_t& position) {
  if (handle_ < 0) return kErrStreamNotOpen;
  position = position_;
  return kOk;
}

ZunResult FileSupportStream::SetPos(int64_t position) {
  if (handle_ < 0) return kErrStreamNotOpen;
  if (settings_ == StreamSettings::Sequential) return kErrStreamSettings;
  if (position < 0) return kErrStreamPosition;
  position_ = position;
  return kOk;
}

ZunResult FileSupportStream::measureEnd(int64_t& end) {
  if (handle_ < 0) return kErrStreamNotOpen;
  if (settings_ == StreamSettings::Sequential) return kErrStreamSettings;
  struct stat status {};
  if (::fstat(handle_, &status) != 0) return kErrInternal;
  end_ = status.st_size;
  endWrites_ = writesSoFar();
  end = *end_;
  return kOk;
}

ZunResult FileSupportStream::Flush() {
  if (handle_ < 0) return kErrStreamNotOpen;
  return kOk;  // every write has reached the system already
}

ZunResult FileSupportStream::GetModeAndSettings(StreamMode& mode, StreamSettings& settings) {
  if (handle_ < 0) return kErrStreamNotOpen;
  mode = mode_;
  settings = settings_;
  return kOk;
}

ZunResult FileSupportStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = position_;
  if (origin == SeekOrigin::End) {
    if (const ZunResult result = GetEnd(base); failed(result)) return result;
  }
  // SetPos does the checks: with a length of 100, -10 from the end gives 90 and -110 is refused as
  // negative.
  return SetPos(base + offset);
}

bool FileSupportStream::fill(int64_t position) {
  // Taken before the bytes are read, so a write that comes in between makes the window stale
  // rather than passing as seen.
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

bool FileSupportStream::closeHandle() {
  if (handle_ < 0) return true;
  const bool closed = ::close(handle_) == 0;
  handle_ = -1;
  window_.clear();
  // knowsEnd looks at end_ before it follows writes_, so end_ must be empty whenever writes_ is.
  end_.reset();
  writes_.reset();
  return closed;
}

}  // namespace ruvi
