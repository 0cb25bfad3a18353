// The general case of every opcode: the table, and the handlers for values, variables, jumps and tell blocks.
#include <array>

#include "script/core/operators.h"
#include "script/interpreter/opcode_handlers.h"
#include "script/interpreter/run.h"
#include "script/interpreter/variables.h"
#include "script/trace/format_out.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

using enum Opcode;

// A tell block keeps three slots of the stack, as the compiler counts on.
constexpr int kTellSlots = 3;

// Has an effect only while stepping, where it raises an error.
void doNothing(VmContext& vm, const Instruction&) {
  if (isStepping(vm)) zvq_RaiseError(vm, ScriptError::General);
}

void returnNothing(VmContext& vm, const Instruction&) { zvq_ReturnFromHandler(vm, {}); }

// Hands back the receiver's `me` if it holds a native value; without a receiver or such a value
// the handler returns an empty value.
void returnFromFactory(VmContext& vm, const Instruction&) {
  ScriptInstance* receiver = vm.frames.back().receiver.get();
  const ScriptValue* me = receiver ? receiver->properties.find(sym::me) : nullptr;
  zvq_ReturnFromHandler(vm, me && me->isNative() ? *me : ScriptValue());
}

void pushConstant(VmContext& vm, const Instruction& instruction) { vm.stack.push(instruction.constant); }

// The right operand lies on top and the result overwrites the left one in place. For 10 - 3 the
// stack holds 10, 3; 3 is popped, 10 becomes 7, and the stack is one shorter.
void applyOperator(VmContext& vm, const Instruction& instruction) {
  const ScriptValue right = vm.stack.pop();
  ScriptValue& left = vm.stack.top[-1];
  left = zvq_Operate(vm, instruction.opcode, left, right);
}

void negate(VmContext& vm, const Instruction&) { vm.stack.top[-1] = zvq_Negate(vm, vm.stack.top[-1]); }

void logicalNot(VmContext& vm, const Instruction&) { vm.stack.top[-1] = !vm.stack.top[-1].isTruthy(); }

void swap(VmContext& vm, const Instruction&) { std::swap(vm.stack.top[-1], vm.stack.top[-2]); }

// Peek counts from 0 and Pop counts values: Peek 0 copies the top value, with a reach of 1, and
// Pop 2 drops two. The operand is widened as unsigned, so -1 becomes 4294967295, and adding 1 for
// Peek cannot wrap; the check below then refuses it.
void peekOrPop(VmContext& vm, const Instruction& instruction) {
  const int64_t reach = int64_t{static_cast<uint32_t>(instruction.operand)} + (instruction.opcode == Peek);
  // The reach ends at the frame's temporaries, so neither opcode touches what lies beneath them.
  if (reach > vm.stack.top - vm.frames.back().temporaries) return zvq_RaiseError(vm, ScriptError::CorruptCode);
  if (instruction.opcode == Peek) {
    vm.stack.push(vm.stack.top[-reach]);
  } else {
    vm.stack.popTo(vm.stack.top - reach);
  }
}

// Turns an opcode into a variable kind by its distance from the first of its family. The Get and
// the Set opcodes must both stay in the order of VarKind: the opcode two after GetVar gives kind
// 2.
VarKind kindAfter(Opcode first, Opcode opcode) {
  return static_cast<VarKind>(static_cast<int>(opcode) - static_cast<int>(first));
}

void getVariable(VmContext& vm, const Instruction& instruction) {
  const VarKind kind = kindAfter(GetVar, instruction.opcode);
  const ScriptValue* slot = zvq_VarSlot(vm, kind, instruction.operand, false);
  // A missing slot is an error only from VarKind::Argument on; for the kinds before it the
  // variable reads as void, as does a slot that holds none.
  if (!slot && kind >= VarKind::Argument) return raiseCorruptCode(vm);
  vm.stack.push(slot && !slot->isNone() ? *slot : kVoid);
}

void setVariable(VmContext& vm, const Instruction& instruction) {
  const VarKind kind = kindAfter(SetVar, instruction.opcode);
  const ScriptValue value = vm.stack.pop();
  ScriptValue* slot = zvq_VarSlot(vm, kind, instruction.operand, true);
  // The value has been popped by now, so the stack is the same whether or not there is a slot to
  // write.
  if (!slot) return;
  *slot = value;
  // The value is copied into the slot, not moved, because the trace still prints it here.
  if (vm.trace) {
    const Symbol name = zvq_NameSymbol(vm, zvq_VarRefToSymRef(vm, kind, instruction.operand));
    zvq_TraceOut(&vm, "== %p = %v\n", sym_GetName(name), value);
  }
}

// An untaken jump leaves `next` alone, so the run goes on with the instruction after it.
void jump(VmContext& vm, const Instruction& instruction) {
  if (jumpIsTaken(vm, instruction.opcode)) vm.frames.back().next = instruction.target();
}

void beginTell(VmContext& vm, const Instruction&) {
  const ScriptValue target = vm.stack.pop();
  if (!target.isObject()) return zvq_SetError(vm, ScriptError::TellTargetExpected, target);
  // Read before tellBegin, so that the block's entry holds the link as it was outside the block.
  ScriptEnvLink* const outer = vm.link;
  void* token = target.object()->tellBegin(vm);
  for (int i = 0; i < kTellSlots; ++i) vm.stack.push(0);
  // The mark is the top of the stack after the reserved slots. With the stack at 10, they take 10
  // to 12 and the mark is 13.
  vm.tells.push_back({target.object(), token, vm.stack.top, outer});
}

void endTell(VmContext& vm, const Instruction&) {
  const ScriptValue* temporaries = vm.frames.back().temporaries;
  // A mark at or below this frame's temporaries belongs to a block that an outer frame opened,
  // which this handler must not close.
  if (vm.tells.empty() || vm.tells.back().mark <= temporaries) return raiseCorruptCode(vm);
  // Drops the reserved slots along with whatever the block left above them: a mark of 13 takes the
  // stack back to 10.
  vm.stack.popTo(vm.tells.back().mark - kTellSlots);
  endTellBlock(vm);
}

void testSprites(VmContext& vm, const Instruction& instruction) {
  const ScriptValue second = vm.stack.pop();
  ScriptValue& first = vm.stack.top[-1];
  first = plr_SpriteIntersectTest(vm, instruction.opcode == OntoSpr, first, second);
}

void pushTopLevelObject(VmContext& vm, const Instruction& instruction) {
  vm.interruptBudget = 0;
  vm.stack.push(zvq_PushTopLevelObject(vm, instruction.constant.symbol()));
}

void breakpoint(VmContext& vm, const Instruction&) { dbg_BreakOpcode(vm); }

// The whole body of a handler written in JavaScript. A failure there changes the run state.
void callJavaScript(VmContext& vm, const Instruction&) {
  // The function lies on top of its scope, so it must be popped first.
  const ScriptValue function = vm.stack.pop();
  const ScriptValue scope = vm.stack.pop();
  ScriptValue result = jsb_CallFunctionOp(vm, scope, function);
  // A handler that turned the trace on has put the run in the mode that traces each line, as an Ormel handler does,
  // and still returns.
  if (vm.runState == RunState::Running || vm.runState == RunState::Debug) zvq_ReturnFromHandler(vm, std::move(result));
}

struct OpcodeRow {
  void (*handler)(VmContext&, const Instruction&) = nullptr;
  int operands = 0;  // that must be on the stack; a handler checks for any more itself
};
using OpcodeHandlerTable = std::array<OpcodeRow, static_cast<size_t>(NewObj) + 1>;

// Built at compile time and indexed by the opcode's number. NewObj sets the size, so an opcode
// numbered above it needs a larger table. Installing an opcode twice would keep the later row.
constexpr OpcodeHandlerTable zvq_BuildOpcodeTable() {
  OpcodeHandlerTable table{};
  const auto install = [&](OpcodeRow row, std::initializer_list<Opcode> opcodes) {
    for (const Opcode opcode : opcodes) table[static_cast<size_t>(opcode)] = row;
  };
  install({&doNothing}, {Nop, Skip});
  install({&returnNothing}, {Ret});
  install({&returnFromFactory}, {RetFactory});
  install({&pushConstant}, {PushZero, PushInt8, PushInt16, PushInt32, PushFloat32, PushArgc, PushArgcNoRet, PushLit,
                            PushSym, PushVarRef});
  install({&applyOperator, 2}, {Mul, Add, Sub, Div, Mod, JoinStr, JoinPadStr, And, Or, ContainsStr, StartsStr});
  install({&applyOperator, 2}, {Lt, LtEq, NtEq, Eq, Gt, GtEq, Compare, Compare2});
  install({&negate, 1}, {Inv});
  install({&logicalNot, 1}, {Not});
  install({&swap, 2}, {Swap});
  // No count is given because the depth is in the operand, which the handler checks itself.
  install({&peekOrPop}, {Peek, Pop});
  install({&getVariable}, {GetVar, GetGlobal2, GetGlobal, GetProp, GetParam, GetLocal});
  install({&setVariable, 1}, {SetVar, SetGlobal2, SetGlobal, SetProp, SetParam, SetLocal});
  // Only JmpIfZ takes a value, and jumpIsTaken pops it with zvq_Pop. A count of 1 here would
  // refuse the other two on an empty stack.
  install({&jump}, {Jmp, JmpIfZ, EndRepeat});
  install({&beginTell, 1}, {TellBegin});
  install({&endTell}, {TellEnd});
  install({&testSprites, 2}, {OntoSpr, IntoSpr});
  install({&pushTopLevelObject}, {PushTopLevel});
  install({&breakpoint}, {Breakpoint});
  install({&callJavaScript, 2}, {JsCall});

  install({&opcodes::localCall, 1}, {LocalCall});
  install({&opcodes::externalCall, 1}, {ExtCall});
  install({&opcodes::tellCall, 1}, {TellCall});
  install({&opcodes::builtinCall, 1}, {TheBuiltin});
  install({&opcodes::objectCall, 1}, {ObjCall});
  install({&opcodes::variableCall, 2}, {ObjCallV});
  install({&opcodes::newObject, 1}, {NewObj});
  install({&opcodes::pushList, 1}, {PushList, PushPropList});
  install({&opcodes::getObjectProperty, 1}, {GetObjProp, GetDotProp});
  install({&opcodes::setObjectProperty, 2}, {SetObjProp});

  install({&opcodes::getChunk}, {GetChunk});
  install({&opcodes::put}, {Put, Put1, PutChunk, PutChunk1});
  install({&opcodes::deleteChunk}, {DeleteChunk, DeleteChunk1});
  install({&opcodes::getChunkVariable}, {GetChunkVar});
  install({&opcodes::getField}, {GetField, GetField1});
  install({&opcodes::hiliteChunk}, {HiliteChunk, HiliteChunk1});
  // The count covers the id alone. A set also needs a value, which its handler takes with zvq_Pop.
  install({&opcodes::theProperty, 1}, {TheGet, TheGet1, TheSet, TheSet1});
  install({&opcodes::movieProperty}, {GetMovieProp, SetMovieProp});
  return table;
}

constexpr OpcodeHandlerTable kOpcodeTable = zvq_BuildOpcodeTable();

// Raises the error of a flawed instruction, and answers whether it may be carried out all the same.
bool toleratesFlaw(VmContext& vm, Flaw flaw) {
  // The one flaw that can be carried out, and only while stepping; otherwise it ends in the last
  // branch as corrupt code.
  if (flaw == Flaw::SteppingOnly && isStepping(vm)) return true;
  if (flaw == Flaw::BadOperand) {
    zvq_RaiseError(vm, ScriptError::CorruptCode);
  } else if (flaw == Flaw::Undefined && isStepping(vm)) {
    zvq_RaiseError(vm, ScriptError::General);
  } else {
    raiseCorruptCode(vm);
  }
  return false;
}

}  // namespace

// Answers for the three jump opcodes; whatever is neither Jmp nor EndRepeat is taken as
// conditional and pops its condition. False can also mean that an error was raised.
bool jumpIsTaken(VmContext& vm, Opcode opcode) {
  if (opcode == Jmp) return true;
  if (opcode == EndRepeat) {
    // Checked on each turn of a loop, since a body that leaves a value or an open tell block
    // behind would otherwise grow the stack or the list of blocks without end.
    if (vm.stack.top - vm.frames.back().temporaries < kMaxLoopTemporaries && vm.tells.size() < kMaxCallDepth)
      return checkInterrupt(vm);
    zvq_RaiseError(vm, ScriptError::NestingTooDeep);
    return false;
  }
  const ScriptValue condition = zvq_Pop(vm);
  // The jump is taken when the condition does not hold: 0 jumps, 5 falls through. Types other than
  // integer and void are an error and do not jump.
  if (condition.isInteger() || condition.isVoid()) return !condition.isTruthy();
  // If the pop itself failed, its error is kept.
  if (!vm.failed()) zvq_SetError(vm, ScriptError::IntegerExpected, condition);
  return false;
}

// The order matters: a flawed instruction is turned away before its row is used, and the operands
// are counted before the handler, which pops them unchecked. The count starts at the frame's
// temporaries, so values beneath them do not pass for operands.
void executeInstruction(VmContext& vm, const Instruction& instruction) {
  if (instruction.flaw != Flaw::None && !toleratesFlaw(vm, instruction.flaw)) return;
  const OpcodeRow& row = kOpcodeTable[static_cast<size_t>(instruction.opcode)];
  if (vm.stack.top - vm.frames.back().temporaries < row.operands) return raiseCorruptCode(vm);
  try {
    row.handler(vm, instruction);
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes a script error here; other exceptions pass through.
    zvq_RaiseError(vm, ScriptError::OutOfMemory);
  }
}

}  // namespace ruvi
