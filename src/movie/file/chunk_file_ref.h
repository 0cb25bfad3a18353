// How movies and casts hold their chunk files: a file is opened once for a player and shared by all who name it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "container/chunk_file.h"
#include "platform/files/path_ref.h"
#include "platform/streams/buf_stream.h"

namespace ruvi {

struct PlayerRecord;

enum class ChunkFileStatus : uint8_t {
  Done = 0,
  Failed = 1,
  NotFound = 2,
  ReadError = 3,
  NoRoom = 4,
  NotAContainer = 5,
  NoMemory = 6,
  MapError = 7,  // also: the chunk is absent
  CannotOpen = 8,
  ExistenceMismatch = 9,
  NewerVersion = 10,
  NoDecompressor = 11,
  StillArriving = 12,
  Cancelled = 13,
  ComponentNoMemory = 14,
  NetworkError = 15,
};

enum class ChunkAccess : uint8_t { None = 0, ReadOnly = 1, ReadWrite = 3 };

struct ChunkFileRef {
  PlayerRecord* player = nullptr;
  Ref<ChunkFile> file;
  ChunkAccess access = ChunkAccess::None;
  ChunkFileStatus status = ChunkFileStatus::Done;  // of the last open
};

// An entry of the player's list of open containers.
struct OpenContainer {
  PathRef path;
  bool shareable = true;
  Ref<ChunkFile> file;
  ChunkAccess access = ChunkAccess::None;
  int32_t useCount = 1;
};

struct ChunkOpenOptions {
  bool wait = false;  // for a file that is still arriving
  bool readOnly = false;
  // The download of a network path, when the caller keeps it from one attempt to the next. Filled when empty.
  Ref<FileAccess>* download = nullptr;
};

ChunkFileStatus rif_OpenSharedChunkFile(PlayerRecord& player, ChunkFileRef& ref, const PathRef& path,
                                        const ChunkOpenOptions& options);
void rif_CloseSharedChunkFile(ChunkFileRef& ref);
// What a new container asks of the file that it is to replace.
enum class ContainerTarget : uint8_t { New = 0, Existing = 1, Either = 2 };

// Gives `ref` a new empty container that is to be saved at `path`. Nothing is written yet. ExistenceMismatch when the
// file's existence is not what `target` asks.
ChunkFileStatus rif_CreateSharedChunkFile(PlayerRecord& player, ChunkFileRef& ref, const PathRef& path,
                                          ContainerTarget target = ContainerTarget::Either);
// Saves a container at the path it was opened or created with; later opens of that path share it.
ChunkFileStatus rif_SaveChunkFileRef(ChunkFileRef& ref);
ChunkFileStatus chunkFileStatusOf(ChunkError error);

inline std::unique_ptr<BufStream> readerOver(Ref<MemHandle> data) {
  return strm_OpenHandle(std::move(data), StreamAccess::Read);
}
// What `write` writes to the stream that it is given; nothing when it answers false.
std::optional<Bytes> captureStream(const std::function<bool(BufStream&)>& write);

// A stream over one chunk.
struct ChunkStream {
  ChunkFileStatus status = ChunkFileStatus::MapError;
  uint32_t length = 0;
  std::unique_ptr<BufStream> stream;  // null unless the status is Done
};

ChunkStream rif_OpenChunkStream(ChunkFile& file, ChunkIndex chunk);
// What is written to the stream, at most `length` bytes, replaces the chunk's bytes when the stream closes.
ChunkStream rif_OpenChunkWriteStream(ChunkFile& file, ChunkIndex chunk, uint32_t length);
ChunkStream rif_OpenChildChunkStream(const ChunkFileRef& ref, FourCC code, int32_t owner);
// 0 when the chunk is absent.
uint32_t rif_GetChildChunkLength(const ChunkFileRef& ref, FourCC code, int32_t owner);
// Records a failure to read a chunk as a player error that names it.
void rif_ReportChunkError(PlayerRecord& player, ChunkFileStatus status, FourCC code, int32_t owner);

}  // namespace ruvi
