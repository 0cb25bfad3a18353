// Loading the scripts of a cast library from its chunk file, and saving them.
// Results are 0, one of the codes of script_chunks.h, or the chunk file's error.
#pragma once

#include <cstdint>

#include "script/core/script_context.h"

namespace ruvi {

struct ChunkFile;

// Loads into a new context slot, whose index is stored in `slotIndex`. After a failure there is no slot.
int lcontext_FileRead(VmContext& vm, ChunkFile& file, int32_t castLibId, int32_t contextChunk, int& slotIndex,
                      int version);

enum class ScriptSaveMode : uint8_t {
  Full,         // every script gets a new chunk: the file is not the one that the context came from
  Incremental,  // only new scripts do
};

// The three steps of a save, in order.
void lcontext_AssignChunks(ScriptContextSlot& slot, ChunkFile& file, ScriptSaveMode mode);
int lcontext_SaveContext(const ScriptContextSlot& slot, ChunkFile& file, int32_t contextChunk, ScriptSaveMode mode);
// `forget` is for a save that failed: the chunks that it assigned are given up.
void lcontext_ClearWriteMarks(ScriptContextSlot& slot, ScriptSaveMode mode, bool forget);

}  // namespace ruvi
