// What chunks of fields need of the player.
#pragma once

#include "script/chunks/chunk_edit.h"

namespace ruvi {

// The text of a field or button, or none after raising an error. The first makes a field of an empty member slot.
ScriptValue val_FieldTextOrError(VmContext& vm, FieldRef field);
ScriptValue obj_GetFieldText(VmContext& vm, FieldRef field);

void plr_ReplaceFieldRange(VmContext& vm, FieldRef field, ChunkRange range, std::string_view text);
void plr_HiliteFieldChunk(VmContext& vm, const TextChunkPath* chunk, FieldRef field);

// The colour, font, size or style of a chunk.
void plr_FieldChunkProperty(VmContext& vm, FieldRef field, const TextChunkPath& chunk, bool isSet, Symbol name,
                            ScriptValue& value);

}  // namespace ruvi
