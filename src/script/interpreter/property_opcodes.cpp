// The opcodes of `the` properties. The runtime has a few of its own; the rest are the player's.
#include "script/builtins/language_builtins.h"
#include "script/chunks/chunk_edit.h"
#include "script/compiler/compile.h"
#include "script/core/conversions.h"
#include "script/interpreter/opcode_handlers.h"
#include "script/upcalls.h"

namespace ruvi::opcodes {
namespace {

// These are the values of the instruction's operand that the runtime answers itself; any other
// kind goes to the player.
enum PropertyKind { kRuntimeProperty, kChunkCount };

// The ids of the runtime's properties, each the first of a run.
constexpr int kFloatPrecision = 0;
// Ids 1 to 5 stand for positions 0 to 4 of the slot's event scripts, so id 3 is position 2.
constexpr int kEventScripts = 1;
constexpr int kTimeTexts = 6;
constexpr int kDateTexts = 9;
// Ids 12 to 15 count up from the first ChunkKind. The count that follows is one past the last id.
constexpr int kLastChunks = 12;
constexpr int kRuntimePropertyCount = 16;

// The old script is taken out and marked before the new text is compiled, so it is gone whatever
// the compiler gives back. An empty text only clears the position.
void zvq_SetSlotScript(VmContext& vm, int position, std::string_view text) {
  ScriptContextSlot& slot = firstCastLibContext(vm);
  if (const auto old = std::exchange(slot.eventScripts[position], nullptr)) zvq_MarkScriptUnsaved(*old);
  if (text.empty()) return;
  const CastLibScope scope(vm, slot.index);
  slot.eventScripts[position] = ocmp_Compile(vm, text,
                                             {.handlerKeyword = kNoSymbol,
                                              .flags = kScriptKeepsSource | kScriptFreeNamesAreGlobal,
                                              .givenAtRunTime = true})
                                    .script;
}

ScriptValue zvq_ScriptSourceText(const ScriptBlock* script) { return script ? script->source.value_or("") : ""; }

// Turns a script or an instance into its text before the check for a string. After a failed pop or
// conversion the check is skipped; the value returned is then of no use, and the caller finds the
// error in the run state.
ScriptValue popString(VmContext& vm) {
  ScriptValue text = zvq_Pop(vm);
  if (val_IsScriptOrInstance(text)) text = val_ToStringValue(vm, text);
  if (!vm.failed()) val_CheckString(vm, text);
  return text;
}

// Each test relies on the ones before it, so the runs must stay in rising order. Id 8 is not below
// 6 but is below 9, which gives the time in form 8 - 6 = 2. The caller has already limited the id
// to 0 to 15.
ScriptValue getRuntimeProperty(VmContext& vm, int id) {
  if (id == kFloatPrecision) return vm.globals.floatPrecision;
  if (id < kTimeTexts) return zvq_ScriptSourceText(firstCastLibContext(vm).eventScripts[id - kEventScripts].get());
  if (id < kDateTexts) return bi_TimeText(static_cast<DateForm>(id - kTimeTexts));
  if (id < kLastChunks) return bi_DateText(static_cast<DateForm>(id - kDateTexts));
  TextChunkSpec spec;
  // The marker goes into the Char entry whichever kind is asked for; the kind is in the marker
  // itself.
  spec[ChunkKind::Char].first = lastChunkMarker(static_cast<ChunkKind>(id - kLastChunks));
  return chunk_GetText(vm, spec, popString(vm));
}

void setRuntimeProperty(VmContext& vm, int id, const ScriptValue& value) {
  if (id == kFloatPrecision) {
    // A value that gives no integer leaves the precision as it was.
    if (const auto precision = val_ToIntegerOrError(vm, value)) vm.globals.floatPrecision = truncateToInt32(*precision);
  } else if (id >= kTimeTexts) {
    zvq_RaiseError(vm, ScriptError::CannotSetProperty);
  } else if (val_CheckString(vm, value)) {
    zvq_SetSlotScript(vm, id - kEventScripts, value.text());
  }
}

// `value` goes in for a set and comes out for a get. A chunk count also pops its text from the
// stack.
void accessProperty(VmContext& vm, int kind, int id, bool isSet, ScriptValue& value, bool variant) {
  if (kind == kRuntimeProperty && id >= 0 && id < kRuntimePropertyCount) {
    if (isSet) return setRuntimeProperty(vm, id, value);
    value = getRuntimeProperty(vm, id);
  } else if (kind == kChunkCount && id >= 1 && id <= static_cast<int>(kChunkKindCount) && !isSet) {
    const ScriptValue text = popString(vm);
    value = chunk_Count(static_cast<ChunkKind>(id - 1), chunkedText(vm, text));
  } else if (kind == kRuntimeProperty || kind == kChunkCount) {
    zvq_SetError(vm, ScriptError::NoSuchProperty, id);
  } else {
    vm.interruptBudget = 0;
    plr_TheProperty(vm, kind, id, isSet, value, variant);
  }
}

}  // namespace

void theProperty(VmContext& vm, const Instruction& instruction) {
  const bool isSet = instruction.opcode == Opcode::TheSet || instruction.opcode == Opcode::TheSet1;
  // The id lies on top, and for a set the new value is beneath it, so the id must be popped first.
  const ScriptValue id = vm.stack.pop();
  if (!id.isInteger()) return zvq_SetError(vm, ScriptError::IntegerExpected, id);
  ScriptValue value = isSet ? zvq_Pop(vm) : kVoid;
  if (vm.failed()) return;
  // The last argument relies on TheGet1 and TheSet1 being numbered after TheGet and TheSet.
  accessProperty(vm, instruction.operand, static_cast<int>(id.integer()), isSet, value,
                 instruction.opcode >= Opcode::TheGet1);
  if (!isSet) deliverResult(vm, std::move(value), true);
}

// The name comes with the instruction, so only a set takes something from the stack. If that pop
// fails, the property is left untouched.
void movieProperty(VmContext& vm, const Instruction& instruction) {
  const bool isSet = instruction.opcode == Opcode::SetMovieProp;
  ScriptValue value = isSet ? zvq_Pop(vm) : kVoid;
  if (vm.failed()) return;
  vm.interruptBudget = 0;
  bi_VmProperty(vm, isSet, instruction.constant.symbol(), value);
  if (!isSet) deliverResult(vm, std::move(value), true);
}

}  // namespace ruvi::opcodes
