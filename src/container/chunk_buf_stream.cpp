#include "container/chunk_buf_stream.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/base/error_word.h"
#include "registry/registry.h"

namespace ruvi {
namespace {

// A buffered stream may drop its last reference on any thread.
std::atomic<int64_t> liveObjects{0};

// None before the data or past its end.
size_t bytesFrom(int64_t position, size_t size) {
  return position >= 0 && static_cast<uint64_t>(position) < size ? size - static_cast<size_t>(position) : 0;
}

// A chunk that is read is fetched whole when the stream opens; one that is written keeps its old bytes until the
// stream closes. Once a result is stuck (the stream closed, or was aborted) every operation but Open and Close answers
// it; a stream that was never opened answers kErrStreamNotOpen.
class ChunkFileStreamObject final : public Component<IZunStream2> {
 public:
  ChunkFileStreamObject() { ++liveObjects; }
  ~ChunkFileStreamObject() override { --liveObjects; }
  ChunkFileStreamObject(const ChunkFileStreamObject&) = delete;
  ChunkFileStreamObject& operator=(const ChunkFileStreamObject&) = delete;

  void attach(ChunkFile& file, ChunkIndex chunk, uint32_t length) {
    file_ = &file;
    chunk_ = chunk;
    length_ = length;
  }

  ZunResult Open(StreamMode mode, StreamSettings settings) override {
    if (open_) return kErrStreamAlreadyOpen;
    mode_ = mode;
    settings_ = settings;
    if (mode == StreamMode::ReadWrite) {
      err_Post(ErrorWord::NotPermitted);
      return kErrStreamMode;
    }
    if (const ZunResult result = mode == StreamMode::Write ? beginWrite() : beginRead(); failed(result)) return result;
    sticky_.reset();
    open_ = true;
    position_ = 0;
    return kOk;
  }

  ZunResult Close() override {
    ZunResult result = kOk;
    if (open_ || !sticky_) {
      result = end();
    } else {
      err_Post(ErrorWord::NotPermitted);
      result = *sticky_;
    }
    open_ = false;
    sticky_ = kErrStreamNotOpen;
    data_ = nullptr;
    return result;
  }

  ZunResult Read(MutableByteSpan buffer, size_t* count) override {
    if (count) *count = 0;
    if (sticky_) return *sticky_;
    if (mode_ != StreamMode::Read) return kErrBadParam;
    const size_t left = bytesFrom(position_, data_->size());
    if (left == 0 && !buffer.empty()) return kErrEndOfStream;
    if (!count && left < buffer.size()) return kErrEndOfStream;
    const size_t taken = std::min(left, buffer.size());
    if (taken > 0) std::copy_n(data_->data() + position_, taken, buffer.data());
    position_ += static_cast<int64_t>(taken);
    if (count) *count = taken;
    return kOk;
  }

  ZunResult ReadAhead(MutableByteSpan, size_t*) override { return sticky_.value_or(kErrNotImplemented); }

  ZunResult Write(ByteSpan bytes, size_t* count) override {
    if (count) *count = 0;
    if (sticky_) return *sticky_;
    if (mode_ != StreamMode::Write) {
      err_Post(ErrorWord::NotPermitted);
      return kErrBadParam;
    }
    if (position_ < 0 || static_cast<uint64_t>(position_) > data_->size() ||
        bytes.size() > data_->size() - static_cast<size_t>(position_)) {
      err_Post(ErrorWord::TransferFailed);
      return kErrStreamPosition;
    }
    std::ranges::copy(bytes, data_->data() + position_);
    position_ += static_cast<int64_t>(bytes.size());
    written_ = std::max(written_, position_);
    if (count) *count = bytes.size();
    return kOk;
  }

  ZunResult GetPos(int64_t& position) override {
    if (sticky_) return *sticky_;
    position = position_;
    return kOk;
  }

  // A refused position leaves the stream where it was.
  ZunResult SetPos(int64_t position) override {
    if (sticky_) return *sticky_;
    if (position < 0 || position > length_) return kErrStreamPosition;
    position_ = position;
    return kOk;
  }

  ZunResult GetEnd(int64_t& end) override {
    if (sticky_) return *sticky_;
    // What a chunk that is being written will come to is not known.
    if (mode_ != StreamMode::Read) return kErrNotImplemented;
    end = length_;
    return kOk;
  }

  ZunResult Flush() override { return sticky_.value_or(kErrNotImplemented); }

  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    if (sticky_) return *sticky_;
    mode = mode_;
    settings = settings_;
    return kOk;
  }

  // A seek outside the chunk moves there all the same and answers the refusal, so that what a reader that goes on
  // reads is the end of the data and not the bytes where it stood.
  ZunResult Seek(int64_t offset, SeekOrigin origin) override {
    if (sticky_) return *sticky_;
    int64_t base = 0;
    switch (origin) {
      case SeekOrigin::Start: base = 0; break;
      case SeekOrigin::Current: base = position_; break;
      case SeekOrigin::End: base = length_; break;
      default: return kErrStreamPosition;
    }
    if (__builtin_add_overflow(base, offset, &position_)) position_ = offset < 0 ? INT64_MIN : INT64_MAX;
    return SetPos(position_);
  }

  ZunResult GetCurrentLength(int64_t& length) override { return GetEnd(length); }

  // Aborting: closes the stream, and the result sticks until it opens again. A success that stuck would make every
  // operation on the closed stream claim to have worked, so the stream then answers as closed.
  ZunResult SetStatus(ZunResult result) override {
    const std::optional<ZunResult> old = sticky_;
    const ZunResult closed = old ? *old : Close();
    sticky_ = failed(result) ? result : kErrStreamNotOpen;
    return closed;
  }

  ZunResult GetProperties(Ref<IZunMIOProperties>&) override { return sticky_.value_or(kErrNotImplemented); }

 private:
  ZunResult beginRead() {
    FourCC code;
    uint32_t length = 0;
    if (const ChunkError error = rif_GetChunkInfo(*file_, chunk_, code, length);
        error == ChunkError::BadIndex || error == ChunkError::FreeChunk || error == ChunkError::BadMap) {
      err_Post(ErrorWord::Absent);
      return kErrBadParam;
    }
    if (!rif_ChunkArrived(*file_, chunk_)) {
      err_Post(ErrorWord::StillArriving);
      return kErrDataNotAvailable;
    }
    data_ = rif_ReadChunk(*file_, chunk_);
    return data_ ? kOk : kErrStreamAlreadyOpen;
  }

  ZunResult beginWrite() {
    FourCC code;
    uint32_t length = 0;
    if (rif_GetChunkInfo(*file_, chunk_, code, length) != ChunkError::None) return kErrStreamAlreadyOpen;
    data_ = makeRef<MemHandle>(Bytes(length_));
    written_ = 0;
    return kOk;
  }

  ZunResult end() {
    if (mode_ == StreamMode::ReadWrite) {
      err_Post(ErrorWord::NotPermitted);
      return kErrStreamMode;
    }
    if (mode_ == StreamMode::Read) {
      if (data_) return kOk;
      err_Post(ErrorWord::EndOfData);
      return kErrBadParam;
    }
    // The chunk holds what was written, up to the furthest byte.
    if (data_ && data_->resize(static_cast<size_t>(written_)) &&
        rif_WriteChunk(*file_, chunk_, std::move(data_)) == ChunkError::None) {
      return kOk;
    }
    err_Post(ErrorWord::TransferFailed);
    return kErrBadParam;
  }

  Ref<ChunkFile> file_;
  ChunkIndex chunk_ = kNoChunk;
  int32_t length_ = 0;
  int64_t position_ = 0;
  int64_t written_ = 0;
  bool open_ = false;
  StreamMode mode_ = StreamMode::Read;
  StreamSettings settings_ = StreamSettings::Sequential;
  std::optional<ZunResult> sticky_ = kErrStreamNotOpen;
  Ref<MemHandle> data_;  // the chunk's bytes while open
};

constexpr ClassRow kClasses[] = {classRow<ChunkFileStreamObject>(kChunkFileStreamClassId)};

}  // namespace

const ModuleRow kChunkFileModule = {"ChunkFile", kClasses};

ZunResult chunk_RegisterModule() { return reg_AddStaticModule(kChunkFileModule); }

int64_t chunk_LiveObjectCount() { return liveObjects; }

ZunResult chunk_CanUnloadNow() { return liveObjects != 0 ? kErrInUse : kOk; }

std::unique_ptr<BufStream> rif_NewChunkBufStream(ChunkFile& file, ChunkIndex chunk, uint32_t length,
                                                 StreamAccess access) {
  Ref<IZunStream2> stream;
  if (failed(reg_CreateInstance(kChunkFileStreamClassId, stream))) return nullptr;
  // The class offers only IZunStream2; its maker, beside it, fills it in.
  auto* object = dynamic_cast<ChunkFileStreamObject*>(stream.get());
  if (!object) return nullptr;
  object->attach(file, chunk, std::min<uint32_t>(length, INT32_MAX));
  return strm_OpenComponentStream(std::move(stream), access, true);
}

}  // namespace ruvi
