#include "platform/streams/buf_stream.h"

#include <algorithm>

#include "platform/base/error_word.h"

namespace ruvi {
namespace {

constexpr size_t kComponentBlockSize = 4096;
constexpr size_t kCopyBlockSize = 1 << 16;

bool failWith(ErrorWord code) {
  err_Post(code);
  return false;
}

class HandleDevice final : public BufStream::Device {
 public:
  explicit HandleDevice(Ref<MemHandle> handle) : handle_(std::move(handle)) {}

  size_t readAt(int64_t position, MutableByteSpan buffer) override {
    if (position >= length()) return 0;
    const size_t count = std::min<size_t>(buffer.size(), length() - position);
    std::copy_n(handle_->data() + position, count, buffer.data());
    return count;
  }
  bool writeAt(int64_t position, ByteSpan bytes) override {
    const size_t end = position + bytes.size();
    if (end > handle_->size() && !handle_->resize(end)) return failWith(ErrorWord::NoMemory);
    std::ranges::copy(bytes, handle_->data() + position);
    return true;
  }
  int64_t length() override { return handle_->size(); }
  Ref<MemHandle> handle() override { return handle_; }

 private:
  Ref<MemHandle> handle_;
};

class ComponentDevice final : public BufStream::Device {
 public:
  ComponentDevice(Ref<IZunStream> stream, bool closes) : stream_(std::move(stream)), closes_(closes) {}
  ~ComponentDevice() override {
    if (closes_) stream_->Close();
  }

  size_t readAt(int64_t position, MutableByteSpan buffer) override {
    size_t count = 0;
    ZunResult result = moveTo(position);
    if (succeeded(result)) result = stream_->Read(buffer, &count);
    if (result == kErrDataNotAvailable && count == 0) {
      // A stream may refuse a whole block of which the start has arrived.
      const size_t arrived = arrivedFrom(position);
      if (arrived > 0 && arrived < buffer.size()) return readAt(position, buffer.first(arrived));
      err_Post(ErrorWord::StillArriving);
    } else if (failed(result) && count == 0 && position < length()) {
      err_Post(ErrorWord::TransferFailed);
    }
    return count;
  }
  bool writeAt(int64_t position, ByteSpan bytes) override {
    return (succeeded(moveTo(position)) && succeeded(stream_->Write(bytes, nullptr))) ||
           failWith(ErrorWord::TransferFailed);
  }
  int64_t length() override {
    int64_t end = 0;
    return succeeded(stream_->GetEnd(end)) ? end : 0;
  }
  // A stream that does not flush has nothing waiting.
  bool flush() override {
    const ZunResult result = stream_->Flush();
    return succeeded(result) || result == kErrNotImplemented || failWith(ErrorWord::TransferFailed);
  }
  Ref<IZunStream> component() override { return stream_; }

 private:
  ZunResult moveTo(int64_t position) {
    int64_t current = 0;
    return succeeded(stream_->GetPos(current)) && current == position ? kOk : stream_->SetPos(position);
  }
  size_t arrivedFrom(int64_t position) {
    int64_t arrived = 0;
    if (const auto growing = query<IZunStream2>(stream_)) growing->GetCurrentLength(arrived);
    return std::max<int64_t>(0, arrived - position);
  }

  Ref<IZunStream> stream_;
  bool closes_;
};

}  // namespace

BufStream::BufStream(std::unique_ptr<Device> device, StreamAccess access, size_t blockSize, int64_t position)
    : device_(std::move(device)), access_(access), blockSize_(blockSize), position_(position) {}

BufStream::~BufStream() { writeOut(); }

bool BufStream::permits(StreamAccess access) const {
  return access_ == access || access_ == StreamAccess::ReadWrite || failWith(ErrorWord::NotPermitted);
}

int64_t BufStream::length() {
  writeOut();
  return device_->length();
}

bool BufStream::seek(int64_t offset, SeekOrigin origin) {
  const int64_t base = origin == SeekOrigin::Start ? 0 : origin == SeekOrigin::Current ? position_ : length();
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return false;
  position_ = target;
  return true;
}

size_t BufStream::copyFromBlock(MutableByteSpan buffer) {
  const int64_t offset = position_ - blockStart_;
  if (offset < 0 || offset >= std::ssize(block_)) return 0;
  const size_t count = std::min<size_t>(buffer.size(), block_.size() - offset);
  std::copy_n(block_.begin() + offset, count, buffer.begin());
  return count;
}

size_t BufStream::readSome(MutableByteSpan buffer) {
  if (!permits(StreamAccess::Read) || !writeOut()) return 0;
  size_t total = 0;
  while (total < buffer.size()) {
    const MutableByteSpan wanted = buffer.subspan(total);
    size_t count = copyFromBlock(wanted);
    if (count == 0 && wanted.size() >= blockSize_) {
      count = device_->readAt(position_, wanted);
    } else if (count == 0) {
      blockStart_ = position_;
      block_.resize(blockSize_);
      block_.resize(device_->readAt(position_, block_));
      count = copyFromBlock(wanted);
    }
    if (count == 0) break;
    total += count;
    position_ += count;
  }
  return total;
}

bool BufStream::read(MutableByteSpan buffer) {
  return readSome(buffer) == buffer.size() || failWith(ErrorWord::EndOfData);
}

std::optional<Bytes> BufStream::readBytes(size_t count) {
  Bytes bytes;
  while (bytes.size() < count) {
    const size_t start = bytes.size();
    bytes.resize(start + std::min(count - start, std::max(start, kCopyBlockSize)));
    if (!read(std::span(bytes).subspan(start))) return std::nullopt;
  }
  return bytes;
}

uint64_t BufStream::readInteger(size_t width, ByteOrder order) {
  std::array<uint8_t, 8> field{};
  if (!read(order == ByteOrder::Big ? std::span(field).last(width) : std::span(field).first(width))) return 0;
  return ByteReader(field, order).u64();
}

bool BufStream::writeInteger(uint64_t value, size_t width, ByteOrder order) {
  std::array<uint8_t, 8> field{};
  for (size_t i = 0; i < width; ++i, value >>= 8) {
    field[order == ByteOrder::Big ? width - 1 - i : i] = static_cast<uint8_t>(value);
  }
  return write(std::span(field).first(width));
}

bool BufStream::write(ByteSpan bytes) {
  if (!permits(StreamAccess::Write)) return false;
  const bool extendsBlock =
      dirty_ && position_ == blockStart_ + std::ssize(block_) && block_.size() + bytes.size() <= blockSize_;
  if (!extendsBlock) {
    if (!writeOut()) return false;
    block_.clear();
    blockStart_ = position_;
  }
  if (bytes.size() < blockSize_) {
    block_.insert(block_.end(), bytes.begin(), bytes.end());
    dirty_ = true;
  } else if (!device_->writeAt(position_, bytes)) {
    return false;
  }
  position_ += bytes.size();
  return true;
}

// A block that cannot be written stays, so that the failure also reaches whoever flushes last.
bool BufStream::writeOut() {
  if (dirty_ && device_->writeAt(blockStart_, block_)) dirty_ = false;
  return !dirty_;
}

bool BufStream::flush() { return access_ == StreamAccess::Read || (writeOut() && device_->flush()); }

Ref<IZunStream> BufStream::component() {
  Ref<IZunStream> stream = device_->component();
  if (stream && writeOut()) stream->SetPos(position_);
  return stream;
}

std::unique_ptr<BufStream> strm_OpenHandle(Ref<MemHandle> handle, StreamAccess access) {
  if (!handle) return nullptr;
  return std::make_unique<BufStream>(std::make_unique<HandleDevice>(std::move(handle)), access, 0);
}

std::unique_ptr<BufStream> strm_NewMemory(Bytes contents) {
  return strm_OpenHandle(makeRef<MemHandle>(std::move(contents)), StreamAccess::ReadWrite);
}

std::unique_ptr<BufStream> strm_OpenComponentStream(Ref<IZunStream> stream, StreamAccess access, bool openAndClose) {
  const StreamMode mode = access == StreamAccess::Read    ? StreamMode::Read
                          : access == StreamAccess::Write ? StreamMode::Write
                                                          : StreamMode::ReadWrite;
  if (!stream || (openAndClose && failed(stream->Open(mode, StreamSettings::Random)))) return nullptr;
  int64_t position = 0;
  stream->GetPos(position);
  return std::make_unique<BufStream>(std::make_unique<ComponentDevice>(std::move(stream), openAndClose), access,
                                     kComponentBlockSize, position);
}

bool strm_CopyRange(BufStream& to, int64_t toPosition, BufStream& from, int64_t fromPosition, int64_t length) {
  Bytes block;
  for (int64_t done = 0; done < length; done += std::ssize(block)) {
    block.resize(std::min<int64_t>(length - done, kCopyBlockSize));
    if (!from.seek(fromPosition + done) || !from.read(block)) return false;
    if (!to.seek(toPosition + done) || !to.write(block)) return false;
  }
  return true;
}

}  // namespace ruvi
