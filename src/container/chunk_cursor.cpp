/*
 * Moves one cursor per chunk file through a chunk held whole in memory. Beginning a read fetches
 * all the bytes, beginning a write makes a buffer of the announced length, and the calls in
 * between copy bytes or move the position. A call made outside its own mode answers WrongState,
 * and written bytes reach the chunk map when the write ends.
 */
#include "container/chunk_cursor.h"

#include <algorithm>
#include <utility>

namespace ruvi {
namespace {

using enum ChunkError;

bool isOpen(const ChunkFile& file, bool writing) { return file.cursor.data && file.cursor.writing == writing; }

// The position must not pass the end of the data, or subspan is undefined; seek and the bounds in
// fa_Read and fa_Write see to that.
std::span<uint8_t> rest(ChunkCursor& cursor) { return std::span(cursor.data->bytes()).subspan(cursor.position); }

ChunkError seek(ChunkFile& file, bool writing, uint32_t position) {
  if (!isOpen(file, writing)) return WrongState;
  if (position > file.cursor.data->size()) return EndOfData;
  file.cursor.position = position;
  return None;
}

}  // namespace

ChunkError fa_BeginReadChunk(ChunkFile& file, ChunkIndex chunk) {
  // A failed read leaves the data null, so a later fa_Read answers WrongState.
  file.cursor = {.chunk = chunk, .data = rif_ReadChunk(file, chunk)};
  return rif_GetError(file);
}

ChunkError fa_Read(ChunkFile& file, std::span<uint8_t> out, size_t& count) {
  count = 0;
  if (!isOpen(file, false)) return WrongState;
  count = std::min(out.size(), rest(file.cursor).size());
  std::ranges::copy(rest(file.cursor).first(count), out.begin());
  file.cursor.position += count;
  return count == 0 && !out.empty() ? EndOfData : None;
}

ChunkError fa_SetReadPos(ChunkFile& file, uint32_t position) { return seek(file, false, position); }

ChunkError fa_EndReadChunk(ChunkFile& file) {
  if (!isOpen(file, false)) return WrongState;
  file.cursor = {};
  return None;
}

ChunkError fa_BeginWriteChunk(ChunkFile& file, ChunkIndex chunk, uint32_t length) {
  FourCC code;
  uint32_t oldLength = 0;
  if (const ChunkError error = rif_GetChunkInfo(file, chunk, code, oldLength); error != None) return error;
  // The end call stores this whole buffer: a chunk begun with 100 bytes has 100, even if 40 were
  // written.
  file.cursor = {.chunk = chunk, .writing = true, .data = makeRef<MemHandle>(Bytes(length))};
  return None;
}

ChunkError fa_Write(ChunkFile& file, ByteSpan bytes) {
  if (!isOpen(file, true)) return WrongState;
  if (bytes.size() > rest(file.cursor).size()) return NoRoom;
  std::ranges::copy(bytes, rest(file.cursor).begin());
  file.cursor.position += bytes.size();
  return None;
}

ChunkError fa_SetWritePos(ChunkFile& file, uint32_t position) { return seek(file, true, position); }

ChunkError fa_EndWriteChunk(ChunkFile& file) {
  if (!isOpen(file, true)) return WrongState;
  // Emptied first, so that the cursor is closed even if the write is refused.
  const ChunkCursor written = std::exchange(file.cursor, {});
  return rif_WriteChunk(file, written.chunk, written.data);
}

}  // namespace ruvi
