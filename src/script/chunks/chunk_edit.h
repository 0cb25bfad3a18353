// Reading, replacing and deleting chunks of strings, variables and fields.
#pragma once

#include "interfaces/script_value.h"
#include "script/chunks/text_chunks.h"
#include "script/core/opcodes.h"

namespace ruvi {

struct FieldRef {
  int32_t castLib = 0;
  int32_t member = 0;
};

// Where a text is kept: in a variable of the running handler, or in a field member.
struct TextTarget {
  static TextTarget ofField(FieldRef field) { return {VarKind::Field, 0, field}; }
  bool isField() const { return kind == VarKind::Field; }

  VarKind kind = VarKind::ByName;
  int64_t variable = 0;  // as zvq_VarSlot takes it
  FieldRef field{};
};

// A string with the item delimiter in force; any other value is an empty text. Valid while the value lives.
ChunkedText chunkedText(VmContext& vm, const ScriptValue& string);

// Takes the eight numbers of a chunk expression off the stack.
TextChunkSpec chunk_PopSpec(VmContext& vm);
// The bytes of `text` that a chunk covers.
ChunkRange zvq_ChunkToRange(VmContext& vm, TextChunkPath chunk, std::string_view text);

ScriptValue chunk_GetText(VmContext& vm, TextChunkSpec spec, const ScriptValue& string);
ScriptValue chunk_GetText(VmContext& vm, TextChunkPath chunk, const ScriptValue& string);

// Without a chunk it is the whole text. A chunk beyond the end is made to exist by adding delimiters.
void chunk_Put(VmContext& vm, PutMode mode, const TextChunkPath* chunk, const TextTarget& target,
               const ScriptValue& value);

void chunk_Delete(VmContext& vm, TextChunkPath chunk, const TextTarget& target);

}  // namespace ruvi
