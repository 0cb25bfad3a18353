// `put` and `delete`: the statements that change the text of a variable, a field or an object.
#include "script/compiler/statements.h"

namespace ruvi {
namespace {

// The two tables run in parallel: the index of a word here selects its message below and, plus 1,
// the mode of the put opcodes.
constexpr Symbol kPutWords[] = {sym::into, sym::after, sym::before};
constexpr Symbol kPutMessages[] = {sym::setContents, sym::setContentsAfter, sym::setContentsBefore};
// The mode sits above the low four bits, which hold the target's kind. `after` is mode 2, giving
// 32 plus the kind, so kinds must stay below 16.
constexpr int kPutModeShift = 4;
constexpr int kLastLineOfAnyField = 0x7FFF;

bool isFieldWord(const Token& token) { return isOneOf(token, {sym::field, sym::cast, sym::member}); }

bool isVariable(const CompileState& state, const Token& token) {
  if (!token.isName() || plr_IsTopLevelName(token.symbol)) return false;
  return isDeclared(state, token.symbol) || allowsUndeclared(state);
}

// Pushes a field's member and cast library, or a reference to a variable.
VarKind parseTextTarget(CompileState& state) {
  const Token target = ocmp_GetToken(state);
  // A field word with nothing behind it is not read as a field and has to pass the name test
  // below.
  if (isFieldWord(target) && !atStatementEnd(state)) {
    parseFieldOperands(state);
    return VarKind::Field;
  }
  if (!target.isName()) failCompile(state, CompileError::VariableExpected);
  const Variable variable = ocmp_ResolveVariable(state, target.symbol, Access::Read);
  ocmp_EmitVarRef(state, variable);
  return variable.kind;
}

int operandsOf(VarKind target) { return target == VarKind::Field ? 2 : 1; }

// Pushes the object that stands for a part of a variable, such as `text.word[2]`.
void parseVariablePart(CompileState& state) {
  const Variable variable = ocmp_ResolveVariable(state, ocmp_GetToken(state).symbol, Access::Read);
  ocmp_EmitVarRef(state, variable);
  // The reference is exchanged for an object, so the stack depth stays the same. The postfix forms
  // then ask for references, which keeps the result tied to the variable's text.
  ocmp_EmitOp(state, Opcode::GetChunkVar, static_cast<int>(variable.kind), 0);
  ocmp_ParsePostfix(state, OperandUse::Reference);
}

// `mode` counts into, after and before from 1.
void parsePutText(CompileState& state, int mode) {
  const bool chunk = atLastChunk(state) || isChunkWord(peekToken(state));
  if (chunk) ocmp_ParseTargetChunk(state);
  const VarKind target = parseTextTarget(state);
  // Counts the value, the chunk's numbers if there are any, and the target. Without a chunk, a
  // variable makes 2 and a field 3.
  const int consumed = 1 + (chunk ? kChunkOperands : 0) + operandsOf(target);
  ocmp_EmitOp(state, chunk ? Opcode::PutChunk : Opcode::Put, mode << kPutModeShift | static_cast<int>(target),
              -consumed);
}

void parsePutObject(CompileState& state, Symbol message) {
  if (isVariable(state, peekToken(state)) && isOneOf(peekToken(state, 1), {sym::opDot, sym::opOpenBracket})) {
    parseVariablePart(state);
  } else {
    ocmp_ParseOperand(state, {}, OperandUse::Reference);
  }
  // The value was pushed before the object, but a message takes its object first.
  ocmp_EmitByte(state, Opcode::Swap, 0);
  emitCallOp(state, Opcode::ObjCall, message, 2, CallResult::Dropped);
}

void parseDeleteChunk(CompileState& state) {
  const VarKind target = parseTextTarget(state);
  ocmp_EmitOp(state, Opcode::DeleteChunk, static_cast<int>(target), -kChunkOperands - operandsOf(target));
}

void emitDeleteMessage(CompileState& state) {
  emitCallOp(state, Opcode::ObjCall, sym::delete_, 1, CallResult::Dropped);
}

}  // namespace

void parsePut(CompileState& state) {
  if (atStatementEnd(state) || atArgumentList(state)) return ocmp_ParseCommand(state, sym::put);
  ocmp_ParseExpression(state, kPutWords);
  const auto* word = std::ranges::find(kPutWords, peekToken(state).symbol);
  // With no placing word this is the plain `put` command, whose first argument is already on the
  // stack.
  if (word == std::end(kPutWords)) return ocmp_ParseCommand(state, sym::put, 1);
  ocmp_GetToken(state);

  const auto place = static_cast<int>(word - kPutWords);
  const Token target = peekToken(state);
  // `put 1 into x` is just a write. `put 1 after x` needs the old text and goes to parsePutText
  // with mode 2, while `x.line[2]` is not a whole variable and is handled as an object.
  const bool wholeVariable = target.isName() && endsStatement(peekToken(state, 1));
  if (wholeVariable && *word == sym::into) {
    emitWrite(state, ocmp_ResolveVariable(state, ocmp_GetToken(state).symbol, Access::Write));
  } else if (wholeVariable || isChunkWord(target) || atLastChunk(state) || isOneOf(target, {sym::field, sym::cast})) {
    parsePutText(state, place + 1);
  } else {
    parsePutObject(state, kPutMessages[place]);
  }
}

void parseDelete(CompileState& state) {
  const Token first = peekToken(state);
  const Token second = peekToken(state, 1);
  if (atLastChunk(state) || isChunkWord(first)) {
    ocmp_ParseTargetChunk(state);
    // The chunk's numbers must already be on the stack, below the target; DeleteChunk consumes
    // both.
    parseDeleteChunk(state);
  } else if (first.is(sym::member) && second.is(sym::opOpenParen)) {
    ocmp_ParseOperand(state, {}, OperandUse::Reference);
    emitDeleteMessage(state);
  } else if (isFieldWord(first)) {
    // No chunk was written, so its places are filled in by hand. DeleteChunk takes the same number
    // of operands in either case.
    emitZeros(state, kChunkOperands - 1);
    ocmp_EmitInt(state, kLastLineOfAnyField);
    parseDeleteChunk(state);
  } else if (isVariable(state, first) && second.is(sym::opDot)) {
    parseVariablePart(state);
    emitDeleteMessage(state);
  } else {
    ocmp_ParseCommand(state, sym::delete_);
  }
}

}  // namespace ruvi
