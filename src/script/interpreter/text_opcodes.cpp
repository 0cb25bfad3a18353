// The opcodes for chunks of strings, variables and fields: they gather their operands for the chunk engine.
#include "script/chunks/chunk_ref.h"
#include "script/chunks/upcalls.h"
#include "script/core/conversions.h"
#include "script/interpreter/opcode_handlers.h"
#include "script/interpreter/variables.h"
#include "script/upcalls.h"

namespace ruvi::opcodes {
namespace {

using enum Opcode;

// Each of these does nothing more once an error is pending.

// The opcodes of old movies name a member without its castLib.
std::optional<TextTarget> popField(VmContext& vm, Opcode opcode) {
  // Comparing with Put1 and DeleteChunk1 relies on the opcodes between them being adjacent in the
  // enum. When no castLib is named, 0 stands in for it and only the member is popped.
  const bool namesCastLib = opcode != HiliteChunk1 && opcode != GetField1 && (opcode < Put1 || opcode > DeleteChunk1);
  const ScriptValue castLib = namesCastLib ? zvq_Pop(vm) : 0;
  const ScriptValue member = zvq_Pop(vm);
  vm.interruptBudget = 0;
  FieldRef field;
  if (vm.failed() || !plr_FieldMemberOf(vm, member, castLib, field)) return std::nullopt;
  return TextTarget::ofField(field);
}

// Only a field can give nullopt. A variable target comes back even when popping it failed, so
// callers test vm.failed() as well.
std::optional<TextTarget> popTarget(VmContext& vm, const Instruction& instruction) {
  const VarKind kind = varKindOf(instruction);
  if (kind == VarKind::Field) return popField(vm, instruction.opcode);
  return TextTarget{kind, popVariableReference(vm)};
}

}  // namespace

// The text lies above the chunk's operands and is popped first. After an error nothing is pushed.
void getChunk(VmContext& vm, const Instruction&) {
  const ScriptValue text = zvq_Pop(vm);
  if (!vm.failed()) val_CheckString(vm, text);
  const TextChunkSpec spec = chunk_PopSpec(vm);
  if (!vm.failed()) vm.stack.push(chunk_GetText(vm, spec, text));
}

// Pops from the top down: the target, then the chunk if the opcode has one, then the value.
// Changing this order would read the wrong operands.
void put(VmContext& vm, const Instruction& instruction) {
  const auto target = popTarget(vm, instruction);
  const bool chunked = instruction.opcode == PutChunk || instruction.opcode == PutChunk1;
  const TextChunkPath chunk = chunked ? chunk_PopSpec(vm) : TextChunkSpec();
  if (vm.failed()) return;
  const ScriptValue value = zvq_Pop(vm);
  // The mode is in bits 4 to 7 of the operand: 0x25 gives mode 2.
  const auto mode = static_cast<PutMode>(instruction.operand >> 4 & 0xF);
  if (target && !vm.failed()) chunk_Put(vm, mode, chunked ? &chunk : nullptr, *target, value);
}

void deleteChunk(VmContext& vm, const Instruction& instruction) {
  const auto target = popTarget(vm, instruction);
  // Popped even when no field was found, so that the chunk's operands do not stay on the stack.
  const TextChunkSpec spec = chunk_PopSpec(vm);
  if (target && !vm.failed()) chunk_Delete(vm, spec, *target);
}

void getChunkVariable(VmContext& vm, const Instruction& instruction) {
  const auto target = popTarget(vm, instruction);
  if (!target || vm.failed()) return vm.stack.push(kVoid);
  // Passes false for create, so reading a variable does not bring it into being. A value that is
  // not a string is pushed as it is; a string, a variable without a slot and a field give a chunk
  // reference.
  const ScriptValue* variable = target->isField() ? nullptr : zvq_VarSlot(vm, target->kind, target->variable, false);
  vm.stack.push(variable && !variable->isString() ? *variable : chunk_NewRef(*target));
}

// A field that is not found still delivers a value, VOID, so the expression has its operand.
void getField(VmContext& vm, const Instruction& instruction) {
  const auto field = popField(vm, instruction.opcode);
  deliverResult(vm, field ? chunk_RefGetText(vm, *chunk_NewRef(*field)) : kVoid, true);
}

void hiliteChunk(VmContext& vm, const Instruction& instruction) {
  const auto field = popField(vm, instruction.opcode);
  const TextChunkPath chunk = chunk_PopSpec(vm);
  // The pending error is tested again because popping the chunk may have raised one after the
  // field was found.
  if (field && !vm.failed()) plr_HiliteFieldChunk(vm, &chunk, field->field);
}

}  // namespace ruvi::opcodes
