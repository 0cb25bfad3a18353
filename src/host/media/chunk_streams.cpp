// One chunk of a movie file as a stream. A chunk that is written keeps its old bytes until the stream is closed.

#include <algorithm>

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

// The form for buffered readers: it tells when a chunk is still arriving, and offers less.
class ChunkFileStreamObject final : public ChunkStreamObject {
 public:
  ZunResult ReadAhead(std::span<uint8_t>, size_t*) override { return kErrNotImplemented; }
  ZunResult Flush() override { return kErrNotImplemented; }

 private:
  ZunResult openStorage(StreamMode mode) override {
    const ZunResult result = ChunkStreamObject::openStorage(mode);
    if (result == kErrStreamMode) err_Post(ErrorWord::NotPermitted);
    if (result != kErrStreamPosition || !file_) return result;
    const bool arriving = rif_GetError(*file_) == ChunkError::StillArriving;
    err_Post(arriving ? ErrorWord::StillArriving : ErrorWord::Absent);
    return arriving ? kErrDataNotAvailable : kErrBadParam;
  }
};

}  // namespace

ZunResult createChunkStream(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ChunkStreamObject>(callback, object);
}

ZunResult createChunkFileStream(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ChunkFileStreamObject>(callback, object);
}

}  // namespace ruvi
