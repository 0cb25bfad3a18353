// The stream of the FileIO module's own file class over an open descriptor. The position is ours; reads come from a
// window of the file that a write, or a read outside it, replaces. The length is asked of the system again only when
// the window is replaced, the position has reached the length last known or a stream has written since, so that a
// reader going through the file line by line asks once a window and still sees what another writer appends. Another
// writer's change also drops the window.
//
// The FileIO object reads through the class itself, not only its interface, so that a line held in the window and a
// length known already are answered in line, with no call made for them.
#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "registry/files/file_object.h"

namespace ruvi {

class FileSupportStream final : public Component<IZunStream2> {
 public:
  // The writes to one file, shared by the streams open on it, so that one holding a window or a length of the file
  // knows when another has changed it since.
  using WriteCount = std::atomic<uint64_t>;

  explicit FileSupportStream(std::string path) : path_(std::move(path)) {}
  ~FileSupportStream() override { closeHandle(); }

  ZunResult Open(StreamMode mode, StreamSettings settings) override;
  ZunResult Close() override;
  ZunResult Read(MutableByteSpan buffer, size_t* count) override;
  ZunResult ReadAhead(MutableByteSpan buffer, size_t* count) override;
  ZunResult Write(ByteSpan bytes, size_t* count) override;
  ZunResult GetPos(int64_t& position) override;
  ZunResult SetPos(int64_t position) override;
  ZunResult GetEnd(int64_t& end) override {
    if (!knowsEnd()) return measureEnd(end);
    end = *end_;
    return kOk;
  }
  ZunResult Flush() override;
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override;
  ZunResult Seek(int64_t offset, SeekOrigin origin) override;
  ZunResult GetCurrentLength(int64_t& length) override { return GetEnd(length); }

  // The bytes of the file from `position` on that the stream holds, read into it first where it holds none, as a
  // read would see them: valid until the stream is used again. Empty at the end of the file or on a failure.
  ByteSpan bytesAt(int64_t position);

  // The bytes from `position` up to and with the next `stop`, where the stream holds all of them and knows without
  // asking the system that the file goes on past `position`. The stream is left after them, as a read of them leaves
  // it, and they are valid until it is used again. Otherwise nothing, and nothing has changed: what GetEnd and
  // bytesAt would answer is as it was.
  std::optional<ByteSpan> heldThrough(int64_t position, uint8_t stop) {
    if (!knowsEnd() || position >= *end_ || windowWrites_ != endWrites_ || !inWindow(position)) return std::nullopt;
    const size_t offset = static_cast<size_t>(position - windowStart_);
    const uint8_t* from = window_.data() + offset;
    const auto* found = static_cast<const uint8_t*>(std::memchr(from, stop, window_.size() - offset));
    if (!found) return std::nullopt;
    const size_t length = static_cast<size_t>(found - from) + 1;
    position_ = position + static_cast<int64_t>(length);
    return ByteSpan(from, length);
  }
  // Up to `buffer`'s size of bytes from `position`, read from the file without moving the stream or changing the
  // window and length it holds, so that a look at a file's first bytes leaves the next read as it would have been.
  size_t peek(int64_t position, MutableByteSpan buffer);
  // The writes to the open file by any stream on it so far, so that what was learnt of its bytes can be known stale.
  uint64_t writeCount() const { return writesSoFar(); }

 private:
  uint64_t writesSoFar() const { return writes_->load(std::memory_order_relaxed); }
  // Whether the length last known holds still. It is known only while the handle is open and seeking allowed.
  bool knowsEnd() const { return end_ && position_ < *end_ && endWrites_ == writesSoFar(); }
  ZunResult measureEnd(int64_t& end);
  bool inWindow(int64_t position) const {
    return !window_.empty() && position >= windowStart_ &&
           position < windowStart_ + static_cast<int64_t>(window_.size());
  }
  bool fill(int64_t position);
  bool closeHandle();

  std::string path_;
  int handle_ = -1;
  StreamMode mode_ = StreamMode::Read;
  StreamSettings settings_ = StreamSettings::Random;
  int64_t position_ = 0;
  std::vector<uint8_t> window_;
  int64_t windowStart_ = 0;
  std::shared_ptr<WriteCount> writes_;  // to the open file
  uint64_t windowWrites_ = 0;           // before the window was read
  std::optional<int64_t> end_;          // the length last known, none while closed
  uint64_t endWrites_ = 0;              // and the writes before it was
};

}  // namespace ruvi
