// Reading or writing one chunk piece by piece, for the streams that the host hands to modules.
#pragma once

#include <cstdint>
#include <span>

#include "container/chunk_file.h"

namespace ruvi {

// Beginning a chunk ends the one before it.
ChunkError fa_BeginReadChunk(ChunkFile& file, ChunkIndex chunk);
// Reads what is left when that is less than `out` holds; EndOfData when nothing is.
ChunkError fa_Read(ChunkFile& file, std::span<uint8_t> out, size_t& count);
ChunkError fa_SetReadPos(ChunkFile& file, uint32_t position);
inline uint32_t fa_GetReadPos(const ChunkFile& file) { return file.cursor.position; }
ChunkError fa_EndReadChunk(ChunkFile& file);

// The chunk keeps its old bytes until fa_EndWriteChunk. Writing beyond `length` is NoRoom.
ChunkError fa_BeginWriteChunk(ChunkFile& file, ChunkIndex chunk, uint32_t length);
ChunkError fa_Write(ChunkFile& file, ByteSpan bytes);
ChunkError fa_SetWritePos(ChunkFile& file, uint32_t position);
inline uint32_t fa_GetWritePos(const ChunkFile& file) { return file.cursor.position; }
ChunkError fa_EndWriteChunk(ChunkFile& file);

}  // namespace ruvi
