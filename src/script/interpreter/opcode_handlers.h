// The general case of the opcodes that are not in opcode_table.cpp itself. The table has checked the stack for the
// operands that its row names, and the frame has room for what they push.
#pragma once

#include "script/interpreter/frames.h"

namespace ruvi::opcodes {

inline VarKind varKindOf(const Instruction& instruction) { return static_cast<VarKind>(instruction.operand & 0xF); }

inline int64_t popVariableReference(VmContext& vm) {
  const ScriptValue reference = zvq_Pop(vm);
  return reference.isInteger() ? static_cast<uint16_t>(reference.integer()) : -1;
}

// call_opcodes.cpp
void localCall(VmContext& vm, const Instruction& instruction);
void externalCall(VmContext& vm, const Instruction& instruction);
void tellCall(VmContext& vm, const Instruction& instruction);
void builtinCall(VmContext& vm, const Instruction& instruction);
void objectCall(VmContext& vm, const Instruction& instruction);
void variableCall(VmContext& vm, const Instruction& instruction);
void newObject(VmContext& vm, const Instruction& instruction);
void pushList(VmContext& vm, const Instruction& instruction);
void getObjectProperty(VmContext& vm, const Instruction& instruction);
void setObjectProperty(VmContext& vm, const Instruction& instruction);

// text_opcodes.cpp
void getChunk(VmContext& vm, const Instruction& instruction);
void put(VmContext& vm, const Instruction& instruction);
void deleteChunk(VmContext& vm, const Instruction& instruction);
void getChunkVariable(VmContext& vm, const Instruction& instruction);
void getField(VmContext& vm, const Instruction& instruction);
void hiliteChunk(VmContext& vm, const Instruction& instruction);

// property_opcodes.cpp
void theProperty(VmContext& vm, const Instruction& instruction);
void movieProperty(VmContext& vm, const Instruction& instruction);

}  // namespace ruvi::opcodes
