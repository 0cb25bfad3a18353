// Buffered streams over one chunk of a chunk file, through the chunk-file services module: a small module of its own,
// with one class (`ChunkFileStreamObject`, an `IZunStream2` over a chunk) and its own count of living objects.
#pragma once

#include <cstdint>
#include <memory>

#include "container/chunk_file.h"
#include "platform/streams/buf_stream.h"
#include "registry/module.h"

namespace ruvi {

inline constexpr ZunID kChunkFileStreamClassId = ZunID("F0594C50-AE44-11D1-A6C3-00A0C98B9FF5");

extern const ModuleRow kChunkFileModule;
ZunResult chunk_RegisterModule();

// The module's objects that are alive, whoever holds them.
int64_t chunk_LiveObjectCount();
// kErrInUse while one of them is alive.
ZunResult chunk_CanUnloadNow();

// Opens a stream over the chunk with `length` bytes: Read reads it, Write replaces its bytes when the stream closes,
// ReadWrite is refused. Null when it cannot be opened, with the reason posted to the ErrorWord (Absent for a chunk that
// is not there, StillArriving for one that has not arrived). The stream closes its chunk when it is destroyed.
std::unique_ptr<BufStream> rif_NewChunkBufStream(ChunkFile& file, ChunkIndex chunk, uint32_t length,
                                                 StreamAccess access);

}  // namespace ruvi
