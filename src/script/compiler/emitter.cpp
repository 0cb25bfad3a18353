/*
 * Appends instructions to the code of the handler being compiled, while tracking the deepest the
 * stack gets and how many bytes each source line produced. An instruction with an operand passes
 * through emitSized, which writes the opcode byte and a big-endian operand and then has account
 * apply the stack effect. Forward jumps go out with a zero distance and wait in a chain until
 * ocmp_ResolveChain patches them. Line entries follow the lexer's line, so markLine must run
 * before a new line's code is emitted, and finishLineTable after the last.
 */
#include "script/compiler/emitter.h"

#include <bit>
#include <utility>

namespace ruvi {
namespace {

// The operand widths. The top two bits of an opcode byte say which one follows it.
enum class Width : uint8_t { One = 0x40, Two = 0x80, Four = 0xC0 };
constexpr uint8_t kOperationMask = 0x3F;

constexpr size_t kMaxShortLineEntry = 0x7F;
constexpr size_t kMaxLineEntry = 0x7FFF;
constexpr uint8_t kLongLineEntry = 0x80;

// The peak is taken after the effect, so an instruction that pops and pushes counts by its net
// change.
void account(CompileState& state, int effect) {
  HandlerState& handler = state.handler;
  handler.stackDepth += effect;
  handler.record.maxStackDepth = std::max(handler.record.maxStackDepth, handler.stackDepth);
}

// The mask clears the top two bits so that only the width sets them. Operand 300 with Width::Two
// becomes the bytes 01 2C, high byte first.
void emitSized(CompileState& state, Opcode opcode, Width width, uint32_t operand, int effect) {
  auto& code = state.handler.record.code;
  code.push_back((static_cast<uint8_t>(opcode) & kOperationMask) | static_cast<uint8_t>(width));
  const int bits = width == Width::One ? 8 : width == Width::Two ? 16 : 32;
  for (int shift = bits - 8; shift >= 0; shift -= 8) code.push_back(static_cast<uint8_t>(operand >> shift));
  account(state, effect);
}

// Keeps the two-byte form even for small operands, because ocmp_ResolveChain later overwrites
// exactly two bytes.
void ocmp_EmitOp16(CompileState& state, Opcode opcode, uint16_t operand, int effect) {
  emitSized(state, opcode, Width::Two, operand, effect);
}

// The read and write opcodes each run in the order of the variable kinds.
Opcode opcodeFor(Opcode first, VarKind kind) {
  return static_cast<Opcode>(static_cast<int>(first) + static_cast<int>(kind));
}

// The call removes the arguments and the count pushed above them, and a wanted result puts one
// value back. Three arguments give -3 when it is wanted and -4 when it is dropped.
int callEffect(int count, CallResult result) { return result == CallResult::Wanted ? -count : -count - 1; }

// Closes the current line. What one entry cannot count is left to the next.
void addLineEntry(HandlerState& handler) {
  const size_t bytes = std::min(handler.record.code.size() - handler.lineMark.codeSize, kMaxLineEntry);
  // Up to 127 bytes take one table byte. 300 takes two: 0x81, which is the flag with the high
  // bits, then 0x2C.
  if (bytes > kMaxShortLineEntry) handler.record.lineTable.push_back(static_cast<uint8_t>(kLongLineEntry | bytes >> 8));
  handler.record.lineTable.push_back(static_cast<uint8_t>(bytes));
  handler.lineMark.codeSize += bytes;
  ++handler.lineMark.line;
}

}  // namespace

void ocmp_EmitByte(CompileState& state, Opcode opcode, int effect) {
  state.handler.record.code.push_back(static_cast<uint8_t>(opcode));
  account(state, effect);
}

void ocmp_EmitOp(CompileState& state, Opcode opcode, int operand, int effect) {
  // A negative operand fits neither unsigned range and therefore takes four bytes.
  const Width width = std::in_range<uint8_t>(operand)    ? Width::One
                      : std::in_range<uint16_t>(operand) ? Width::Two
                                                         : Width::Four;
  emitSized(state, opcode, width, static_cast<uint32_t>(operand), effect);
}

void emitNamedOp(CompileState& state, Opcode opcode, Symbol name, int effect) {
  ocmp_EmitOp(state, opcode, nameIndexOf(state, name), effect);
}

void ocmp_EmitInt(CompileState& state, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  if (value == 0) {
    ocmp_EmitByte(state, Opcode::PushZero, 1);
  } else if (std::in_range<int8_t>(value)) {
    // Here the signed ranges decide: -1 goes out as FF, while 200 is past int8_t and becomes 00 C8
    // under PushInt16.
    emitSized(state, Opcode::PushInt8, Width::One, bits, 1);
  } else if (std::in_range<int16_t>(value)) {
    emitSized(state, Opcode::PushInt16, Width::Two, bits, 1);
  } else {
    emitSized(state, Opcode::PushInt32, Width::Four, bits, 1);
  }
}

void emitZeros(CompileState& state, int count) {
  for (int i = 0; i < count; ++i) ocmp_EmitInt(state, 0);
}

void ocmp_EmitFloat32(CompileState& state, float value) {
  emitSized(state, Opcode::PushFloat32, Width::Four, std::bit_cast<uint32_t>(value), 1);
}

void ocmp_EmitSymbol(CompileState& state, Symbol symbol) { emitNamedOp(state, Opcode::PushSym, symbol, 1); }

int ocmp_AddLiteral(CompileState& state, const LiteralConstant& constant) {
  auto& literals = state.script.literals;
  // The proposed index is the size of the literals and not of the map, since emitLineText adds
  // records that the map doesn't hold. For a constant already known, emplace keeps the old index
  // and nothing is stored.
  const auto [entry, added] = state.literalIndexes.emplace(constant, static_cast<int>(literals.size()));
  if (added) {
    const auto* text = std::get_if<std::string>(&constant);
    literals.push_back(text ? LiteralRecord{LiteralType::String, *text}
                            : LiteralRecord{LiteralType::Float, std::get<double>(constant)});
  }
  return entry->second;
}

void emitString(CompileState& state, std::string_view text) {
  ocmp_EmitOp(state, Opcode::PushLit, ocmp_AddLiteral(state, std::string(text)), 1);
}

void emitLineText(CompileState& state, std::string_view text, uint8_t lineEnd) {
  auto& literals = state.script.literals;
  literals.push_back(LiteralRecord{LiteralType::String, std::string(text), lineEnd});
  ocmp_EmitOp(state, Opcode::PushLit, static_cast<int>(literals.size() - 1), 1);
}

void ocmp_EmitLiteral(CompileState& state, const Token& token) {
  switch (token.kind) {
    case Token::Kind::Integer: return ocmp_EmitInt(state, token.integer);
    case Token::Kind::Symbol: return ocmp_EmitSymbol(state, token.symbol);
    case Token::Kind::String: return emitString(state, token.text);
    case Token::Kind::Float:
      // 0.5 survives the trip through a float and goes inline; 0.1 would lose precision, so it is
      // stored as a double.
      if (static_cast<float>(token.number) == token.number) {
        return ocmp_EmitFloat32(state, static_cast<float>(token.number));
      }
      return ocmp_EmitOp(state, Opcode::PushLit, ocmp_AddLiteral(state, token.number), 1);
    default: failCompile(state, CompileError::BadLiteral);
  }
}

void emitRead(CompileState& state, Variable variable) {
  ocmp_EmitOp(state, opcodeFor(Opcode::GetVar, variable.kind), variable.reference, 1);
}

void emitWrite(CompileState& state, Variable variable) {
  ocmp_EmitOp(state, opcodeFor(Opcode::SetVar, variable.kind), variable.reference, -1);
}

void ocmp_EmitVarRef(CompileState& state, Variable variable) {
  if (variable.kind == VarKind::Argument || variable.kind == VarKind::Local) {
    ocmp_EmitInt(state, variable.reference);
  } else {
    ocmp_EmitOp(state, Opcode::PushVarRef, variable.reference, 1);
  }
}

void emitArgumentCount(CompileState& state, int count, CallResult result) {
  ocmp_EmitOp(state, result == CallResult::Wanted ? Opcode::PushArgc : Opcode::PushArgcNoRet, count, 1);
}

void emitCallOp(CompileState& state, Opcode opcode, Symbol name, int count, CallResult result) {
  emitArgumentCount(state, count, result);
  emitNamedOp(state, opcode, name, callEffect(count, result));
}

void emitExternalCall(CompileState& state, Symbol name, int count, CallResult result) {
  // A `tell` at any depth counts, not just the innermost enclosure.
  const bool inTell = std::ranges::any_of(state.handler.enclosures, &Enclosure::isTell);
  emitCallOp(state, inTell ? Opcode::TellCall : Opcode::ExtCall, name, count, result);
}

void emitCall(CompileState& state, Symbol name, int count, CallResult result) {
  const auto handler = state.handlerNames.find(name);
  // A name declared as a global goes the external way even when a handler shares it.
  if (!handler || isDeclaredGlobal(state, name)) return emitExternalCall(state, name, count, result);
  emitArgumentCount(state, count, result);
  ocmp_EmitOp(state, Opcode::LocalCall, *handler, callEffect(count, result));
}

void ocmp_EmitReturn(CompileState& state) {
  ocmp_EmitByte(state, state.script.flags & kScriptFactory ? Opcode::RetFactory : Opcode::Ret, 0);
}

void ocmp_EmitJump(CompileState& state, Opcode opcode, JumpChain& chain) {
  // The chain holds the position of the opcode byte, so it must be noted before the instruction is
  // appended.
  chain.push_back(codePosition(state));
  ocmp_EmitOp16(state, opcode, 0, opcode == Opcode::JmpIfZ ? -1 : 0);
}

void ocmp_ResolveChain(CompileState& state, JumpChain& chain) {
  auto& code = state.handler.record.code;
  for (const size_t jump : chain) {
    // Distances count from the jump's opcode byte: a jump at 10 resolved at 40 gets 00 1E in bytes
    // 11 and 12. More than 65535 can't be written and fails the compile.
    const size_t distance = code.size() - jump;
    if (!std::in_range<uint16_t>(distance)) failCompile(state, CompileError::JumpTooFar);
    code[jump + 1] = static_cast<uint8_t>(distance >> 8);
    code[jump + 2] = static_cast<uint8_t>(distance);
  }
  chain.clear();
}

void emitJumpBack(CompileState& state, size_t target) {
  // Measured before EndRepeat is appended, so this distance also counts from the opcode byte.
  ocmp_EmitOp(state, Opcode::EndRepeat, static_cast<int>(codePosition(state) - target), 0);
}

// Lines passed without code get an entry of 0. Nothing happens while the lexer is still on the
// marked line.
void markLine(CompileState& state) {
  while (state.handler.lineMark.line < state.lexer.line) addLineEntry(state.handler);
}

void finishLineTable(CompileState& state) { addLineEntry(state.handler); }

}  // namespace ruvi
