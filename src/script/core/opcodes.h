// The byte code. An opcode below 0x40 stands alone; from 0x41 on it takes a one-byte operand, a two-byte one when
// kWideOperand is added to it and a four-byte one with kLongOperand. Operands are big-endian.
#pragma once

#include <cstdint>

namespace ruvi {

// clang-format off
enum class Opcode : uint8_t {
  Nop = 0x00, Ret, RetFactory, PushZero, Mul, Add, Sub, Div,
  Mod = 0x08, Inv, JoinStr, JoinPadStr, Lt, LtEq, NtEq, Eq,
  Gt = 0x10, GtEq, And, Or, Not, ContainsStr, StartsStr, GetChunk,
  HiliteChunk = 0x18, OntoSpr, IntoSpr, GetField, TellBegin, TellEnd, PushList, PushPropList,
  Breakpoint = 0x20, Swap, HiliteChunk1, GetField1, Compare, Compare2, JsCall,

  PushInt8 = 0x41, PushArgcNoRet, PushArgc, PushLit, PushSym, PushVarRef, GetVar,
  GetGlobal2 = 0x48, GetGlobal, GetProp, GetParam, GetLocal, SetVar, SetGlobal2, SetGlobal,
  SetProp = 0x50, SetParam, SetLocal, Jmp, EndRepeat, JmpIfZ, LocalCall, ExtCall,
  ObjCallV = 0x58, Put, PutChunk, DeleteChunk, TheGet, TheSet, Skip, GetMovieProp,
  SetMovieProp = 0x60, GetObjProp, SetObjProp, TellCall, Peek, Pop, TheBuiltin, ObjCall,
  Put1 = 0x68, PutChunk1, DeleteChunk1, TheGet1, TheSet1, GetChunkVar, PushInt16, PushInt32,
  GetDotProp = 0x70, PushFloat32, PushTopLevel, NewObj,
};
// clang-format on

inline constexpr uint8_t kFirstOperandOpcode = 0x40;
inline constexpr uint8_t kWideOperand = 0x40;
inline constexpr uint8_t kLongOperand = 0x80;

constexpr int operandSize(uint8_t byte) { return byte >= 0xC0 ? 4 : byte >> 6; }

// The operation of an opcode byte, whatever the width of its operand.
constexpr Opcode opcodeOf(uint8_t byte) {
  return static_cast<Opcode>(byte < kFirstOperandOpcode ? byte : kFirstOperandOpcode | (byte & 0x3F));
}

// The low four bits of a variable operand. GetVar + kind reads such a variable and SetVar + kind writes it.
enum class VarKind : uint8_t { ByName, GlobalOrMethod, Global, Property, Argument, Local, Field };

// The next four bits, in the put opcodes.
enum class PutMode : uint8_t { Into = 1, After, Before };

}  // namespace ruvi
