// The expression grammar: operators, operands, calls, list literals, chunks and the dot and bracket forms.
#pragma once

#include <span>

#include "script/compiler/emitter.h"

namespace ruvi {

// The words that end an expression in the statement around it, such as the `to` of a loop. They are never taken as
// the argument of a word like `member`.
using StopWords = std::span<const Symbol>;
inline constexpr Symbol kStopAtOf[] = {sym::of};
inline constexpr Symbol kStopAtTo[] = {sym::to};

// What an operand, with the dots and brackets after it, stands for.
enum class OperandUse : uint8_t {
  Value,
  Reference,  // an object to be changed: a closing `.name[...]` names a part instead of reading it
  Statement,  // it ends in `= value` or in a method call, and leaves nothing
  Set,        // it ends in `= value` or `to value`
};

// The number of integers that describe a chunk: first and last character, word, item and line.
inline constexpr int kChunkOperands = 8;

void ocmp_ParseExpression(CompileState& state, StopWords stop = {});
void ocmp_ParseOperand(CompileState& state, StopWords stop = {}, OperandUse use = OperandUse::Value);
void ocmp_ParsePostfix(CompileState& state, OperandUse use);

// Arguments up to the closing parenthesis, the opening one being read. Returns their number.
int parseParenthesisedArguments(CompileState& state);

// The remaining arguments of a command, of which `pushed` are compiled, and the call.
void ocmp_ParseCommand(CompileState& state, Symbol command, int pushed = 0);

// Whether `new` and a type word are next.
bool atNewObject(const CompileState& state);

// Words that name a player object by one argument, with or without parentheses: `member 3`.
bool isObjectWord(const Token& token);

bool isChunkWord(const Token& token);

// `word 2 to 3 of line 5 of`: pushes the chunk's integers.
void ocmp_ParseChunkRanges(CompileState& state);

// Whether `the last` and a chunk word are next.
bool atLastChunk(const CompileState& state);
// The chunk that a statement changes or highlights, as the chunk's integers: ranges as above, any of which may be
// `the last` of its kind, as in `the last char of the last word of line 2 of`.
void ocmp_ParseTargetChunk(CompileState& state);

// Pushes the operand of an optional `of castLib`, or 0.
void ocmp_ParseOfCastLib(CompileState& state, StopWords stop = {});

// What follows the word `field`: pushes the member and its cast library.
void parseFieldOperands(CompileState& state, StopWords stop = {});

}  // namespace ruvi
