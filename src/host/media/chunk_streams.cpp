// One chunk of a movie file, or the whole file, as a stream that the host hands to a module. What is written replaces
// the chunk, or the file, only when the stream is closed. A file that is written starts from its own bytes and is
// replaced whole, as saves replace it; the open movie goes on reading the bytes it opened.

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "container/chunk_file.h"
#include "host/support/host_classes.h"
#include "interfaces/host/object_refs.h"
#include "movie/modules/upcalls.h"
#include "platform/files/files.h"
#include "registry/module.h"
#include "registry/registry.h"
#include "registry/streams/seekable_stream.h"

namespace ruvi {
namespace {

class ChunkStreamObject final : public HostComponent<SeekableStream, IZunVtChunkStreamRef> {
 public:
  ~ChunkStreamObject() override { SeekableStream::Close(); }

  void InitChunkStream(ChunkFile* file, int32_t chunk, int64_t length) override {
    SeekableStream::Close();
    file_ = file;
    chunk_ = chunk;
    length_ = length;
    opened_.second = StreamSettings::Sequential;
  }

  ZunResult Open(StreamMode mode, StreamSettings settings) override {
    const ZunResult result = SeekableStream::Open(mode, settings);
    if (succeeded(result)) opened_ = {mode, settings};
    return result;
  }
  // A file that ends before the length it was given leaves the stream at that length, so that a reader that goes
  // on meets the end at once rather than reading the same bytes again.
  ZunResult Read(std::span<uint8_t> buffer, size_t* count) override {
    fileEnded_ = false;
    const ZunResult result = SeekableStream::Read(buffer, count);
    if (std::exchange(fileEnded_, false)) (void)SetPos(length_);
    return result;
  }
  // What the stream was last opened with, open or not.
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    std::tie(mode, settings) = opened_;
    return kOk;
  }

 private:
  ZunResult openStorage(StreamMode mode) override {
    if (!file_) return kErrStreamPosition;
    writing_ = mode == StreamMode::Write;
    if (mode == StreamMode::ReadWrite) return kErrStreamMode;
    if (isWholeFile()) return writing_ ? beginFileDraft() : file_->access ? kOk : kErrStreamPosition;
    data_ = !writing_ ? rif_ReadChunk(*file_, chunk_) : isChunk() ? hdl_New(static_cast<size_t>(length_)) : nullptr;
    return data_ ? kOk : kErrStreamPosition;
  }

  // A chunk that can be written.
  bool isChunk() const {
    FourCC code;
    uint32_t length = 0;
    return rif_GetChunkInfo(*file_, chunk_, code, length) == ChunkError::None;
  }

  bool isWholeFile() const { return chunk_ == kNoChunk; }

  // The draft holds the length to write, the file's own bytes as far as they reach. A locked file is not replaced,
  // as it is not saved.
  ZunResult beginFileDraft() {
    path_ = file_->access ? file_->access->localPath() : std::string();
    if (path_.empty() || length_ < 0 || file_IsLocked(path_FromText(path_))) return kErrStreamPosition;
    data_ = hdl_New(static_cast<size_t>(length_));
    if (!data_) return kErrStreamPosition;
    const auto kept = static_cast<size_t>(std::min<uint64_t>(data_->size(), file_->access->arrived()));
    if (file_->access->read(0, std::span(data_->data(), kept)) != ChunkError::None) {
      data_ = nullptr;
      return kErrStreamPosition;
    }
    return kOk;
  }

  ZunResult closeStorage() override {
    const Ref<MemHandle> data = std::exchange(data_, nullptr);
    if (!writing_) return kOk;
    if (isWholeFile()) return file_Save(path_FromText(path_), data->bytes()) ? kOk : kErrStreamPosition;
    return rif_WriteChunk(*file_, chunk_, data) == ChunkError::None ? kOk : kErrStreamPosition;
  }
  int64_t storageSize() override { return data_ ? static_cast<int64_t>(data_->size()) : length_; }
  ZunResult readAt(int64_t position, std::span<uint8_t> buffer) override {
    if (isWholeFile()) {
      // A length given beyond the file meets its end early.
      const ChunkError error = file_->access->read(position, buffer);
      fileEnded_ = error == ChunkError::EndOfFile;
      return error == ChunkError::None ? kOk : error == ChunkError::EndOfFile ? kErrEndOfStream : kErrStreamPosition;
    }
    std::copy_n(data_->data() + position, buffer.size(), buffer.data());
    return kOk;
  }
  ZunResult writeAt(int64_t position, ByteSpan bytes) override {
    if (bytes.size() > data_->size() - position) return kErrStreamFull;
    std::ranges::copy(bytes, data_->data() + position);
    return kOk;
  }

  Ref<ChunkFile> file_;
  ChunkIndex chunk_ = kNoChunk;
  int64_t length_ = 0;
  std::string path_;  // of the file being written
  Ref<MemHandle> data_;
  bool writing_ = false;
  bool fileEnded_ = false;  // the last read met the end of the file before the length given
  std::pair<StreamMode, StreamSettings> opened_{StreamMode::Read, StreamSettings::Sequential};
};

}  // namespace

ZunResult createChunkStream(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ChunkStreamObject>(callback, object);
}

ZunResult host_NewChunkStream(ChunkFile& file, ChunkIndex chunk, int64_t length, Ref<IZunStream>& stream) {
  if (const ZunResult result = reg_CreateInstance(kChunkStreamClassId, stream); failed(result)) return result;
  const auto ref = query<IZunVtChunkStreamRef>(stream);
  if (!ref) {
    stream = nullptr;
    return kErrNoInterface;
  }
  ref->InitChunkStream(&file, chunk, length);
  return kOk;
}

}  // namespace ruvi
