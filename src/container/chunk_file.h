// A chunk file: the container of movies and casts (docs/movie-format.md).
//
// Opening reads only the chunk map and the key table; a chunk's bytes are read when they are asked for. Changes
// stay in memory: the file on disk is never written in place, only replaced whole, by rif_SaveChunkFile or by a
// module that writes the whole file through its stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "container/chunk_error.h"
#include "container/file_access.h"
#include "container/key_table.h"
#include "platform/base/four_cc.h"
#include "platform/base/mem_handle.h"
#include "platform/base/ref.h"
#include "platform/base/zun_id.h"
#include "platform/streams/buf_stream.h"

namespace ruvi {

// The version stamped on every file that is saved.
constexpr uint16_t kCurrentFileVersion = 1951;
// The map's first entries describe the container itself.
constexpr ChunkIndex kFirstUserChunk = 3;

struct ChunkEntry {
  FourCC code;
  uint32_t length = 0;
  // Where the stored bytes are; null for a chunk that exists only in memory.
  Ref<FileAccess> source;
  uint64_t offset = 0;
  uint32_t storedLength = 0;
  // The format of the stored bytes, when they are compressed.
  std::optional<ZunID> format;
  // Whether the source is a little-endian container, whose chunk headers are reversed.
  bool byteSwapped = false;
  // The bytes of a chunk without a source; else as many of the stored bytes as were read ahead.
  Ref<MemHandle> data;
};

// The chunk that the sequential calls of chunk_cursor.h work on.
struct ChunkCursor {
  ChunkIndex chunk = kNoChunk;
  bool writing = false;
  uint32_t position = 0;
  Ref<MemHandle> data;
};

struct ChunkFile : RefCounted {
  Ref<FileAccess> access;  // null until a new file is saved
  std::vector<ChunkEntry> map;
  KeyTable keys;
  uint32_t version = kCurrentFileVersion;
  bool byteSwapped = false;
  bool compressed = false;
  ChunkError error = ChunkError::None;  // of the last read
  ChunkCursor cursor;
};

// Opening, creating and saving.

// Answers StillArriving until the maps and the configuration are there; call again with the same access.
ChunkError rif_OpenChunkFile(Ref<FileAccess> access, Ref<ChunkFile>& file);
Ref<ChunkFile> rif_CreateChunkFile();
// Writes the file big-endian and uncompressed beside `path`, flushes it and renames it. Afterwards `file` reads from
// the new file, with its chunk indices unchanged. A failure leaves both `file` and `path` as they were.
ChunkError rif_SaveChunkFile(ChunkFile& file, const std::string& path);

inline bool rif_IsByteSwapped(const ChunkFile& file) { return file.byteSwapped; }
inline ChunkError rif_GetError(const ChunkFile& file) { return file.error; }
inline KeyTable& rif_GetKeyTable(ChunkFile& file) { return file.keys; }
bool rif_IsStreaming(const ChunkFile& file);
// Whether every chunk that is not the media of a member has arrived.
bool structureArrived(const ChunkFile& file);
uint64_t mov_ContainerFileSize(const ChunkFile* file);
uint64_t mov_ContainerFreeSize(const ChunkFile* file);

// Finding chunks. The code FourCC{} matches every chunk in use.

ChunkIndex rif_FindChunk(const ChunkFile& file, FourCC code);
// 0 when there is no further chunk.
ChunkIndex rif_NextChunk(const ChunkFile& file, FourCC code, ChunkIndex after);
ChunkIndex rif_FindChildChunk(const ChunkFile& file, FourCC code, int32_t owner);
ChunkError rif_GetChunkInfo(const ChunkFile& file, ChunkIndex chunk, FourCC& code, uint32_t& length);
// 0 for a bad index.
uint32_t rif_ChunkLength(const ChunkFile& file, ChunkIndex chunk);
bool rif_ChunkArrived(const ChunkFile& file, ChunkIndex chunk);
ChunkIndex findConfigChunk(const ChunkFile& file);
// By chunk index: whether a member owns the chunk.
std::vector<bool> markMemberMedia(const ChunkFile& file);

// Reading.

// A new handle with the chunk's bytes; null on failure, with the reason in rif_GetError.
Ref<MemHandle> rif_ReadChunk(ChunkFile& file, ChunkIndex chunk);
// Reads up to `budget` further bytes of the chunk into memory; answers how many remain.
uint32_t readChunkAhead(ChunkFile& file, ChunkIndex chunk, uint32_t budget);
bool rif_ChunkIsCached(const ChunkFile& file, ChunkIndex chunk);
bool rif_ChunkIsCompressed(const ChunkFile& file, ChunkIndex chunk);
void rif_DropCachedChunk(ChunkFile& file, ChunkIndex chunk);

// Changing.

// The index of a new empty chunk.
ChunkIndex rif_AddChunk(ChunkFile& file, FourCC code);
// Adds a chunk whose bytes stay in the file of `from` until `file` is saved.
ChunkIndex borrowChunk(ChunkFile& file, const ChunkFile& from, ChunkIndex chunk);
ChunkError rif_WriteChunk(ChunkFile& file, ChunkIndex chunk, Ref<MemHandle> data);
// Files the chunk under its code and the owner, in place of any that was there.
void keyChunk(ChunkFile& file, ChunkIndex chunk, int32_t owner);
// Adds, writes and keys a chunk.
ChunkIndex addChildChunk(ChunkFile& file, FourCC code, int32_t owner, Bytes data);
ChunkError rif_RemoveChunk(ChunkFile& file, ChunkIndex chunk);
ChunkError rif_RemoveChildChunk(ChunkFile& file, FourCC code, int32_t owner);

}  // namespace ruvi
