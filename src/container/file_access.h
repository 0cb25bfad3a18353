// The bytes beneath a chunk file: a local file, or a stream that may still be arriving from the network.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "container/chunk_error.h"
#include "platform/base/bytes.h"
#include "platform/base/ref.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

class FileAccess : public RefCounted {
 public:
  // Fills all of `out`, or fails with EndOfFile, StillArriving or Io.
  virtual ChunkError read(uint64_t offset, std::span<uint8_t> out) = 0;
  // How many bytes can be read now.
  virtual uint64_t arrived() = 0;
  // Whether `arrived` is final.
  virtual bool isComplete() { return true; }
  // Whether the bytes before `end` can be read now: None, StillArriving, or EndOfFile for a file that ends before.
  ChunkError reach(uint64_t end);
  virtual IZunStream2* netStream() { return nullptr; }
  // The absolute path of a local file; empty for bytes that come from a stream.
  virtual std::string localPath() const { return {}; }

  // Where the last read ended, for the trace log.
  int64_t position() const { return position_; }

 protected:
  int64_t position_ = -1;
};

Ref<FileAccess> openLocalFileAccess(const std::string& path, ChunkError& error);
// Opens the file at `path` as the one that goes by `name`, as a draft that will take that name.
Ref<FileAccess> openLocalFileAccess(const std::string& path, ChunkError& error, const std::string& name);
// `stream` is open for reading.
Ref<FileAccess> newStreamFileAccess(Ref<IZunStream2> stream);

// Whether a stream has all its data; one that cannot tell yet has not.
ZunResult strm_ReadAheadStatus(IZunStream2& stream, bool& done);

inline int64_t file_GetStreamPosition(const FileAccess* access) { return access ? access->position() : -1; }
inline Ref<IZunStream2> rif_GetNetStream(FileAccess& access) { return Ref<IZunStream2>(access.netStream()); }

}  // namespace ruvi
