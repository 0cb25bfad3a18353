/*
 * Fails chunk edits and reads without touching the ChunkFile, unless ordinary definitions replace
 * these weak ones.
 */
#include "container/chunk_file.h"
#include "pending/pending.h"

namespace ruvi {

// Io is named outright, as a default ChunkError would be its zero value, which need not be a
// failure.
[[gnu::weak]] ChunkError rif_RemoveChunk(ChunkFile&, ChunkIndex) { return pending(), ChunkError::Io; }
[[gnu::weak]] ChunkError rif_WriteChunk(ChunkFile&, ChunkIndex, Ref<MemHandle>) { return pending(), ChunkError::Io; }
[[gnu::weak]] ChunkIndex rif_AddChunk(ChunkFile&, FourCC) { return pending(); }
[[gnu::weak]] Ref<MemHandle> rif_ReadChunk(ChunkFile&, ChunkIndex) { return pending(); }

}  // namespace ruvi
