// Code emission: instructions, constants, jumps and the line table of the handler being compiled.
// An `effect` is what the instruction does to the depth of the stack.
#pragma once

#include "script/compiler/compile_state.h"

namespace ruvi {

// Whether a call leaves a value on the stack.
enum class CallResult : uint8_t { Dropped, Wanted };

void ocmp_EmitByte(CompileState& state, Opcode opcode, int effect);

// Uses the shortest form that holds the operand.
void ocmp_EmitOp(CompileState& state, Opcode opcode, int operand, int effect);
void emitNamedOp(CompileState& state, Opcode opcode, Symbol name, int effect);

void ocmp_EmitInt(CompileState& state, int32_t value);
void emitZeros(CompileState& state, int count);
void ocmp_EmitFloat32(CompileState& state, float value);
void ocmp_EmitSymbol(CompileState& state, Symbol symbol);

// The index of a string or float in the script's literals, where equal ones are stored once.
int ocmp_AddLiteral(CompileState& state, const LiteralConstant& constant);
void emitString(CompileState& state, std::string_view text);
// A string literal of its own whose stored bytes end in the line end that follows the text, not in a zero.
void emitLineText(CompileState& state, std::string_view text, uint8_t lineEnd);

// Pushes the value of a number, string or symbol token.
void ocmp_EmitLiteral(CompileState& state, const Token& token);

void emitRead(CompileState& state, Variable variable);
void emitWrite(CompileState& state, Variable variable);
void ocmp_EmitVarRef(CompileState& state, Variable variable);

// The argument count and the instruction that consumes it with the `count` values beneath.
void emitArgumentCount(CompileState& state, int count, CallResult result);
void emitCallOp(CompileState& state, Opcode opcode, Symbol name, int count, CallResult result);

// Calls a name from outside this script, or the target of the enclosing `tell`.
void emitExternalCall(CompileState& state, Symbol name, int count, CallResult result);

// As emitExternalCall, unless the script has a handler of that name.
void emitCall(CompileState& state, Symbol name, int count, CallResult result);

void ocmp_EmitReturn(CompileState& state);

// Emits a forward jump and adds it to the chain; resolving the chain lands all its jumps here and empties it.
void ocmp_EmitJump(CompileState& state, Opcode opcode, JumpChain& chain);
void ocmp_ResolveChain(CompileState& state, JumpChain& chain);
void emitJumpBack(CompileState& state, size_t target);

inline size_t codePosition(const CompileState& state) { return state.handler.record.code.size(); }

// The code from here on belongs to the line that the lexer is on.
void markLine(CompileState& state);
void finishLineTable(CompileState& state);

}  // namespace ruvi
