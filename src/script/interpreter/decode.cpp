// From byte code to instructions: operands are read, names and literals looked up, and every reference is checked.
#include <algorithm>
#include <bit>

#include "script/interpreter/fast_code.h"

namespace ruvi {
namespace {

using enum Opcode;

// Turns a handler's byte code into FastCode. translate walks the bytes once and takes one
// Instruction per opcode from decodeInstruction, which reads the operand, classifies the byte and
// has resolveOperand look up what it refers to. Jumps are linked in a second pass, because a
// forward target has no index until the later instructions exist. A problem is recorded as a Flaw
// on its instruction rather than raised here. The result is kept in the handler, where enter finds
// it.
constexpr size_t kMostPushesOfAnOpcode = 3;
constexpr size_t kScratchSlots = 8;  // the guard slot, and what the opcodes push for their own calls

constexpr uint8_t byteOf(Opcode opcode, uint8_t width = 0) { return static_cast<uint8_t>(opcode) + width; }

// A 16-bit, 32-bit or float push is accepted in one operand width only. The same opcode in another
// width is SteppingOnly, so the test needs the whole byte and not just the opcode.
Flaw flawOfByte(uint8_t byte) {
  const Opcode opcode = opcodeOf(byte);
  switch (opcode) {
    case Compare:
    case Compare2: return Flaw::SteppingOnly;
    case PushInt16: return byte == byteOf(opcode, kWideOperand) ? Flaw::None : Flaw::SteppingOnly;
    case PushInt32:
    case PushFloat32: return byte == byteOf(opcode, kLongOperand) ? Flaw::None : Flaw::SteppingOnly;
    default: return opcode <= JsCall || (opcode >= PushInt8 && opcode <= NewObj) ? Flaw::None : Flaw::Undefined;
  }
}

bool takesName(Opcode opcode) {
  constexpr Opcode kNamed[] = {PushSym,   GetVar,     GetGlobal2, GetGlobal,    GetProp,      SetVar,     SetGlobal2,
                               SetGlobal, SetProp,    ExtCall,    GetMovieProp, SetMovieProp, GetObjProp, SetObjProp,
                               TellCall,  TheBuiltin, ObjCall,    GetDotProp,   PushTopLevel, NewObj};
  return std::ranges::find(kNamed, opcode) != std::end(kNamed);
}

// These have errors of their own for a name outside the table, or go on without it.
bool toleratesMissingName(Opcode opcode) {
  return opcode == ExtCall || opcode == ObjCall || opcode == GetObjProp || opcode == SetObjProp;
}

// Slots beyond the declared ones get no link. Whether an argument is there depends on the call.
void linkVariable(Instruction& instruction, const HandlerRecord& handler) {
  const bool local = instruction.opcode == GetLocal || instruction.opcode == SetLocal;
  const auto slot = static_cast<uint32_t>(instruction.operand);
  const bool declared = slot < (local ? handler.locals : handler.arguments).size();
  // Arguments come first and locals after them, the layout that enter builds: with two arguments,
  // local 1 gets the link 3 * sizeof(ScriptValue).
  instruction.link =
      declared ? static_cast<int32_t>((slot + (local ? handler.arguments.size() : 0)) * sizeof(ScriptValue)) : -1;
}

void resolveOperand(Instruction& instruction, const ScriptBlock& script, const HandlerRecord& handler) {
  const int32_t operand = instruction.operand;
  const auto unsignedOperand = static_cast<uint32_t>(operand);
  ScriptValue& constant = instruction.constant;
  switch (instruction.opcode) {
    case PushZero: constant = 0; break;
    // Operands arrive zero-extended and the narrowing cast restores the sign: the byte 0xFF is 255
    // as an operand and -1 as the constant.
    case PushInt8: constant = static_cast<int8_t>(operand); break;
    case PushInt16: constant = static_cast<int16_t>(operand); break;
    case PushInt32: constant = operand; break;
    case PushFloat32: constant = std::bit_cast<float>(operand); break;
    case PushVarRef:
    case PushArgcNoRet: constant = unsignedOperand; break;
    // The count must be unsigned here, or a sign extension could spill into the flag in bit 63.
    // Two arguments with a result wanted give INT64_MIN + 2.
    case PushArgc: constant = unsignedOperand | kResultWanted; break;
    case PushLit:
      if (unsignedOperand < script.literals.size()) {
        constant = script.literals[unsignedOperand].value;
      } else {
        instruction.flaw = Flaw::BadOperand;
      }
      break;
    case LocalCall:
      if (const HandlerRecord* callee = zvq_HandlerRecordAt(script, operand)) {
        constant = script.nameSymbol(callee->name);
      } else {
        instruction.flaw = Flaw::BadOperand;
      }
      break;
    case GetParam:
    case SetParam:
    case GetLocal:
    case SetLocal: linkVariable(instruction, handler); break;
    default:
      if (!takesName(instruction.opcode)) break;
      constant = script.nameSymbol(operand);
      if (constant.symbol() == kNoSymbol && !toleratesMissingName(instruction.opcode))
        instruction.flaw = Flaw::BadOperand;
  }
}

void linkJumps(FastCode& code) {
  // Leaves out the closing instruction, so a jump to the very end of the code finds no target.
  const auto real = std::ranges::subrange(code.offsets.begin(), code.offsets.end() - 1);
  for (ptrdiff_t i = 0; i < std::ssize(real); ++i) {
    Instruction& jump = code.instructions[i];
    if (!isJump(jump.opcode)) continue;
    const int64_t offset = jumpOffset(jump, code.offsets[i]);
    // Offsets rise strictly, which the binary search relies on. A target inside an operand falls
    // between two offsets and fails the comparison below.
    const auto target = std::ranges::lower_bound(real, offset);
    // A forward jump to itself would spin without ever reaching the interrupt check.
    if (target == real.end() || *target != offset || (jump.operand == 0 && jump.opcode != EndRepeat)) {
      jump.flaw = Flaw::BadOperand;
    } else {
      // Counted from the jump itself, so the link survives a move of the whole vector: from
      // instruction 5 to 9 it is 4 * sizeof(Instruction), and negative for the way back.
      jump.link = static_cast<int32_t>((target - real.begin() - i) * sizeof(Instruction));
    }
  }
}

}  // namespace

Instruction decodeInstruction(const ScriptBlock& script, const HandlerRecord& handler, uint8_t byte, size_t offset) {
  Instruction instruction;
  const size_t end = offset + 1 + operandSize(byte);
  if (end > handler.code.size()) {
    instruction.flaw = Flaw::Corrupt;
    return instruction;
  }
  uint32_t operand = 0;
  // The most significant byte comes first: 0x01 0x2C gives 1 << 8 | 0x2C = 300. Without operand
  // bytes the operand stays 0.
  for (size_t i = offset + 1; i < end; ++i) operand = operand << 8 | handler.code[i];
  instruction.opcode = opcodeOf(byte);
  instruction.flaw = flawOfByte(byte);
  instruction.operand = static_cast<int32_t>(operand);
  resolveOperand(instruction, script, handler);
  return instruction;
}

const FastCode& translate(const ScriptBlock& script, const HandlerRecord& handler) {
  const auto code = std::make_shared<FastCode>();
  Opcode previous = Nop;
  for (size_t offset = 0; offset < handler.code.size(); offset += 1 + operandSize(handler.code[offset])) {
    Instruction instruction = decodeInstruction(script, handler, handler.code[offset], offset);
    // This looks at the neighbour in the byte code, not at the path by which a jump may arrive.
    if (instruction.opcode == JsCall && previous != PushLit) instruction.flaw = Flaw::SteppingOnly;
    previous = instruction.opcode;
    code->instructions.push_back(std::move(instruction));
    code->offsets.push_back(offset);
  }
  // Its offset, pushed next, also keeps the list from being empty, so linkJumps can cut off the
  // last one even for a handler without code.
  code->instructions.emplace_back().flaw = Flaw::Corrupt;
  code->offsets.push_back(handler.code.size());
  linkJumps(*code);
  chooseFastOps(code->instructions);
  for (const Instruction& instruction : code->instructions) {
    const bool dotted = instruction.opcode == GetDotProp;
    const bool reads = dotted || instruction.opcode == GetObjProp;
    code->steps.push_back({reads ? instruction.constant.symbol() : kNoSymbol, dotted});
  }

  code->argumentCount = handler.arguments.size();
  code->variableCount = handler.arguments.size() + handler.locals.size();
  // The bound counts every instruction once, whatever path is run: 2 arguments, 1 local and 11
  // instructions with the closing one need 3 + 1024 + 33 + 8 = 1068 slots.
  code->stackNeed =
      code->variableCount + kMaxLoopTemporaries + kMostPushesOfAnOpcode * code->instructions.size() + kScratchSlots;
  handler.fastCode = code;
  return *code;
}

}  // namespace ruvi
