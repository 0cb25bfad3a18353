/*
 * Gives SeekableStream its storage through a stdio file. Reads and writes name their position, and
 * prepare compares it with where the last transfer ended to avoid needless seeks. A transfer
 * succeeds whole or counts as failed.
 */
#include "registry/streams/file_stream.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>

#include "platform/files/file_kind.h"
#include "registry/dictionary.h"
#include "registry/keys.h"

namespace ruvi {

ZunResult FileStream::openStorage(StreamMode mode) {
  // A folder cannot be read, and opening a pipe would block.
  struct stat status = {};
  if (::stat(path_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return kErrFileNotFound;
  file_.reset(std::fopen(path_.c_str(), mode == StreamMode::Read ? "rbe" : mode == StreamMode::Write ? "wbe" : "r+be"));
  if (!file_) return errno == ENOENT || errno == ENOTDIR ? kErrFileNotFound : kErrStreamMode;

  buffer_.resize(bufferSize_);
  // Must come before any transfer on the file. The buffer must then keep its place until the file
  // is closed.
  std::setvbuf(file_.get(), buffer_.data(), buffer_.empty() ? _IONBF : _IOFBF, buffer_.size());
  size_ = mode == StreamMode::Write ? 0 : status.st_size;
  last_ = Transfer::None;
  return kOk;
}

// Released first, so Closer cannot close it again. Closing writes out what is buffered and can
// therefore fail.
ZunResult FileStream::closeStorage() { return std::fclose(file_.release()) == 0 ? kOk : kErrStreamFull; }

ZunResult FileStream::flushStorage() { return std::fflush(file_.get()) == 0 ? kOk : kErrStreamFull; }

// Seeks only when it must: after a jump, a failure, or a change between reading and writing.
bool FileStream::prepare(Transfer transfer, int64_t position, size_t length) {
  if ((transfer != last_ || position != filePosition_) && ::fseeko(file_.get(), position, SEEK_SET) != 0) return false;
  last_ = transfer;
  // Assumes the whole transfer succeeds; on failure the caller resets last_ to None, which forces
  // the next seek. After reading 100 bytes at 0, a read at 100 needs no seek, but a write there
  // does.
  filePosition_ = position + static_cast<int64_t>(length);
  return true;
}

ZunResult FileStream::readAt(int64_t position, std::span<uint8_t> buffer) {
  // One item of the full size, so a short read counts as failure. The span must not be empty, as
  // fread returns 0 for size 0.
  if (prepare(Transfer::Read, position, buffer.size()) &&
      std::fread(buffer.data(), buffer.size(), 1, file_.get()) == 1) {
    return kOk;
  }
  last_ = Transfer::None;
  return kErrStreamPosition;
}

ZunResult FileStream::writeAt(int64_t position, ByteSpan bytes) {
  if (prepare(Transfer::Write, position, bytes.size()) &&
      std::fwrite(bytes.data(), bytes.size(), 1, file_.get()) == 1) {
    // Size 100 and 20 bytes written at 90 give 110; written at 10, it stays 100.
    size_ = std::max(size_, filePosition_);
    return kOk;
  }
  last_ = Transfer::None;
  return kErrStreamFull;
}

ZunResult FileStream::GetProperties(Ref<IZunMIOProperties>& properties) {
  properties = nullptr;
  struct stat status = {};
  if (::stat(path_.c_str(), &status) != 0) return kErrFileNotFound;
  const auto dict = makeRef<RegistryDict>();
  // While open, size_ includes bytes still in the buffer, which stat does not see.
  dict->Put(key::kMioFileLength, file_ ? size_ : int64_t{status.st_size});
  dict->Put(key::kMioFileModifyDate, DictDate{status.st_mtime});
  if (PathRef path; path_Set(path, path_, PathStyle::Slash))
    dict->Put(key::kMioFileType, int64_t{file_GetTypeCode(path)});
  dict->Put(key::kMioNetStreamCacheFile, path_);
  properties = dict;
  return kOk;
}

}  // namespace ruvi
