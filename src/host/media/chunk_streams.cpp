// One chunk of a movie file as a stream. A chunk that is written keeps its old bytes until the stream is closed.

#include <algorithm>
#include <optional>

#include "container/chunk_file.h"
#include "host/support/host_classes.h"
#include "interfaces/host/object_refs.h"
#include "platform/base/error_word.h"
#include "registry/module.h"
#include "registry/streams/seekable_stream.h"

namespace ruvi {
namespace {

class ChunkStreamObject : public HostComponent<SeekableStream, IZunVtChunkStreamRef> {
 public:
  ~ChunkStreamObject() override { SeekableStream::Close(); }

  void InitChunkStream(ChunkFile* file, int32_t chunk, int64_t length) override {
    SeekableStream::Close();
    file_ = file;
    chunk_ = chunk;
    length_ = length;
  }

 protected:
  ZunResult openStorage(StreamMode mode) override {
    if (!file_) return kErrStreamPosition;
    writing_ = mode == StreamMode::Write;
    // A movie file is only ever replaced whole.
    if (mode == StreamMode::ReadWrite || (writing_ && isWholeFile())) return kErrStreamMode;
    if (isWholeFile()) return file_->access ? kOk : kErrStreamPosition;
    data_ = writing_ ? hdl_New(static_cast<size_t>(length_)) : rif_ReadChunk(*file_, chunk_);
    return data_ ? kOk : kErrStreamPosition;
  }

  Ref<ChunkFile> file_;

 private:
  bool isWholeFile() const { return chunk_ == kNoChunk; }

  ZunResult closeStorage() override {
    const Ref<MemHandle> data = std::exchange(data_, nullptr);
    return !writing_ || rif_WriteChunk(*file_, chunk_, data) == ChunkError::None ? kOk : kErrStreamPosition;
  }
  int64_t storageSize() override { return data_ ? static_cast<int64_t>(data_->size()) : length_; }
  ZunResult readAt(int64_t position, std::span<uint8_t> buffer) override {
    if (isWholeFile()) return file_->access->read(position, buffer) == ChunkError::None ? kOk : kErrStreamPosition;
    std::copy_n(data_->data() + position, buffer.size(), buffer.data());
    return kOk;
  }
  ZunResult writeAt(int64_t position, ByteSpan bytes) override {
    if (bytes.size() > data_->size() - position) return kErrStreamFull;
    std::ranges::copy(bytes, data_->data() + position);
    return kOk;
  }

  ChunkIndex chunk_ = kNoChunk;
  int64_t length_ = 0;
  Ref<MemHandle> data_;
  bool writing_ = false;
};

// The form for buffered readers: it tells when a chunk is still arriving, offers less, and can be aborted. An aborted
// stream answers every operation but Open and Close with the result that it was aborted with.
class ChunkFileStreamObject final : public ChunkStreamObject {
 public:
  ZunResult Open(StreamMode mode, StreamSettings settings) override {
    const ZunResult result = ChunkStreamObject::Open(mode, settings);
    if (succeeded(result)) aborted_.reset();
    return result;
  }
  ZunResult Close() override {
    if (aborted_ && !isOpen()) {
      err_Post(ErrorWord::NotPermitted);
      return *std::exchange(aborted_, std::nullopt);
    }
    aborted_.reset();
    return ChunkStreamObject::Close();
  }
  // Aborting.
  ZunResult SetStatus(ZunResult result) override {
    const ZunResult closed = isOpen() ? Close() : aborted_.value_or(kErrStreamNotOpen);
    aborted_ = result;
    return closed;
  }

  ZunResult Read(std::span<uint8_t> buffer, size_t* count) override {
    if (count) *count = 0;
    return guarded([&] { return mode() != StreamMode::Read ? kErrBadParam : ChunkStreamObject::Read(buffer, count); });
  }
  ZunResult ReadAhead(std::span<uint8_t>, size_t*) override {
    return guarded([] { return kErrNotImplemented; });
  }
  ZunResult Write(ByteSpan bytes, size_t* count) override {
    if (count) *count = 0;
    return guarded([&] {
      if (mode() == StreamMode::Write) return ChunkStreamObject::Write(bytes, count);
      err_Post(ErrorWord::NotPermitted);
      return kErrBadParam;
    });
  }
  ZunResult GetPos(int64_t& position) override {
    return guarded([&] { return ChunkStreamObject::GetPos(position); });
  }
  ZunResult SetPos(int64_t position) override {
    return guarded([&] { return ChunkStreamObject::SetPos(position); });
  }
  ZunResult GetEnd(int64_t& end) override {
    // What a chunk that is being written will come to is not known.
    return guarded([&] { return mode() != StreamMode::Read ? kErrNotImplemented : ChunkStreamObject::GetEnd(end); });
  }
  ZunResult Flush() override {
    return guarded([] { return kErrNotImplemented; });
  }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    return guarded([&] { return ChunkStreamObject::GetModeAndSettings(mode, settings); });
  }
  ZunResult Seek(int64_t offset, SeekOrigin origin) override {
    return guarded([&] { return ChunkStreamObject::Seek(offset, origin); });
  }

 private:
  ZunResult openStorage(StreamMode mode) override {
    const ZunResult result = ChunkStreamObject::openStorage(mode);
    if (result == kErrStreamMode) err_Post(ErrorWord::NotPermitted);
    if (result != kErrStreamPosition || !file_) return result;
    const bool arriving = rif_GetError(*file_) == ChunkError::StillArriving;
    err_Post(arriving ? ErrorWord::StillArriving : ErrorWord::Absent);
    return arriving ? kErrDataNotAvailable : kErrBadParam;
  }

  StreamMode mode() {
    StreamMode mode = StreamMode::Read;
    StreamSettings settings = {};
    ChunkStreamObject::GetModeAndSettings(mode, settings);
    return mode;
  }

  template <class Work>
  ZunResult guarded(Work work) {
    if (aborted_) return *aborted_;
    return isOpen() ? work() : kErrStreamNotOpen;
  }

  std::optional<ZunResult> aborted_;
};

}  // namespace

ZunResult createChunkStream(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ChunkStreamObject>(callback, object);
}

ZunResult createChunkFileStream(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ChunkFileStreamObject>(callback, object);
}

}  // namespace ruvi
