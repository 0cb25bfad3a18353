/*
 * Compiles handler source one line at a time, choosing the kind of statement from its first two
 * tokens. ocmp_ParseStatementLine notes how far the handler's code has come, has
 * ocmp_ParseStatement compile the line, checks that nothing is left over and moves to the next
 * line. Assignments, object expressions and plain commands are recognised directly; other
 * statements go through the table that ocmp_DeclareStatementWords fills. A failure travels as a
 * CompileFailure exception, which either leaves the compiler or makes the line's output roll back
 * to the noted sizes.
 */
#include "script/compiler/statements.h"

#include "script/compiler/compiler_tables.h"
#include "script/compiler/the_expressions.h"

namespace ruvi {
namespace {

// In the order of the runtime properties that hold their scripts, from 1.
constexpr Symbol kWhenEvents[] = {sym::mouseDown, sym::mouseUp, sym::keyDown, sym::keyUp, sym::timeout};

// The target is resolved before the value is compiled, but its write is emitted last, when the
// value is on the stack.
void parseAssignment(CompileState& state) {
  const Variable variable = ocmp_ResolveVariable(state, ocmp_GetToken(state).symbol, Access::Write);
  ocmp_ExpectAssign(state);
  ocmp_ParseExpression(state);
  emitWrite(state, variable);
}

// Serves both `set the ...` and a line that starts with `the`. In either case `the` has already
// been read.
void parseTheAssignment(CompileState& state) { parseTheExpression(state, kStopAtTo, Access::Write); }

void parseSet(CompileState& state) {
  if (ocmp_ExpectSymbol(state, sym::the)) return parseTheAssignment(state);
  const Token target = peekToken(state);
  // Two tokens are enough to tell a plain variable from an object: `set x to 1` is written
  // directly, while `set x.y to 1` goes through the operand parser, which must end in an
  // assignment.
  if (target.isName() && isOneOf(peekToken(state, 1), {sym::opEqual, sym::to})) return parseAssignment(state);
  if (!target.isName() && !target.is(sym::sprite)) failCompile(state, CompileError::VariableExpected);
  ocmp_ParseOperand(state, kStopAtTo, OperandUse::Set);
}

// Commas are optional, so `global a b` declares the same names as `global a, b`. A bare `global`
// declares none.
void parseGlobal(CompileState& state) {
  while (!atStatementEnd(state)) {
    state.handler.globals.add(requireName(state, CompileError::NameExpected));
    ocmp_ExpectSymbol(state, sym::opComma);
  }
}

// The rest of the line is not compiled: it becomes the event's script when the statement runs.
void parseWhen(CompileState& state) {
  const Token event = ocmp_GetToken(state);
  if (!event.isSymbol()) failCompile(state, CompileError::NameExpected);
  const auto* known = std::ranges::find(kWhenEvents, event.symbol);
  if (known == std::end(kWhenEvents)) failCompile(state, CompileError::UnknownEvent);
  requireSymbol(state, sym::then, CompileError::ThenExpected);

  LexerState& lexer = state.lexer;
  const size_t end = ocmp_LineEndPosition(lexer);
  // 0 stands for a `when` on the last line of a text that has no line end.
  const uint8_t lineEnd = end < lexer.source.size() ? static_cast<uint8_t>(lexer.source[end]) : 0;
  emitLineText(state, lexer.source.substr(lexer.position, end - lexer.position), lineEnd);
  // The number counts from 1 in table order: mouseDown gives 1 and timeout gives 5. Reordering
  // kWhenEvents would store the script under another event.
  ocmp_EmitInt(state, static_cast<int32_t>(known - kWhenEvents) + 1);
  ocmp_EmitOp(state, Opcode::TheSet, static_cast<int>(TheCategory::Runtime), -2);
  // Reads until nothing is left, because requireLineEnd expects the lexer to stand at the line
  // end.
  while (!ocmp_ReadRestOfLine(lexer).empty()) {
  }
}

// Whether a statement that starts with these tokens works on an object: it assigns to a part of it or calls a method.
bool startsWithObject(const CompileState& state, const Token& first, const Token& second) {
  if (first.is(sym::opOpenParen) || atNewObject(state)) return true;
  if (second.is(sym::opOpenParen)) {
    if (isObjectWord(first) || first.is(sym::sprite)) return true;
    // `f(1).g()` works on the result of `f`, but `f(1)` alone stays an ordinary command. Words
    // with a statement routine are kept out, so that their routine gets the line.
    return first.isName() && !findStatement(first.symbol) && peekPastCall(state).is(sym::opDot);
  }
  if (!first.isName() || !isOneOf(second, {sym::opDot, sym::opOpenBracket})) return false;
  if (isDeclared(state, first.symbol) || plr_IsTopLevelName(first.symbol)) return true;
  // Where any name may be a variable, `show [1]` is still a command with a list.
  if (!allowsUndeclared(state) || findStatement(first.symbol)) return false;
  // After a bracket, the token past the closing one decides: `x[1] = 5` is an assignment to a
  // part, while `show [1]` ends there and is a command.
  return second.is(sym::opDot) || isOneOf(peekPastCall(state), {sym::opEqual, sym::opDot, sym::opOpenBracket});
}

void requireLineEnd(CompileState& state) {
  const Token token = ocmp_GetToken(state);
  if (token.isEnd()) return;
  const bool castLib = token.is(sym::of) && peekToken(state).is(sym::castLib);
  failCompile(state, castLib ? CompileError::MisplacedCastLib : CompileError::EndOfStatementExpected);
}

// How far the handler had come when a statement began.
struct StatementStart {
  size_t codeSize;
  size_t lineTableSize;
  size_t enclosureCount;
  LineMark lineMark;
};

// markLine runs before the sizes are taken, so what it records survives when the statement is
// dropped. Stack depth is counted afresh for each statement line.
StatementStart beginStatement(CompileState& state) {
  markLine(state);
  HandlerState& handler = state.handler;
  handler.stackDepth = 0;
  return {handler.record.code.size(), handler.record.lineTable.size(), handler.enclosures.size(), handler.lineMark};
}

void dropStatement(CompileState& state, const StatementStart& start) {
  HandlerState& handler = state.handler;
  handler.record.code.resize(start.codeSize);
  handler.record.lineTable.resize(start.lineTableSize);
  handler.enclosures.resize(start.enclosureCount);
  handler.lineMark = start.lineMark;
  // Enclosures opened earlier survive, but may have gained jumps from the dropped code. With a
  // start of 40, a jump at 43 goes and one at 12 stays; a kept one would point into whatever is
  // compiled next.
  const auto dropped = [&](size_t jump) { return jump >= start.codeSize; };
  for (Enclosure& enclosure : handler.enclosures) {
    std::erase_if(enclosure.exits, dropped);
    std::erase_if(enclosure.nexts, dropped);
  }
  state.error = CompileError::None;
}

}  // namespace

bool ocmp_ParseStatement(CompileState& state) {
  const ParserNesting guard(state);
  const Token first = peekToken(state);
  const Token second = peekToken(state, 1);
  // An empty line counts as success, so that only `on`, `end` and the end of the source stop a
  // caller's loop.
  if (first.isEnd()) return true;
  // Tested before the table, so a name followed by an equals sign is assigned to even if it also
  // has a statement routine.
  if (first.isName() && second.is(sym::opEqual)) {
    parseAssignment(state);
  } else if (isOneOf(first, {sym::on, sym::end})) {
    return false;
  } else if (startsWithObject(state, first, second)) {
    ocmp_ParseOperand(state, {}, OperandUse::Statement);
  } else if (const StatementRoutine routine = findStatement(first.symbol)) {
    ocmp_GetToken(state);
    routine(state);
  } else {
    ocmp_ParseCommand(state, requireName(state, CompileError::StatementExpected));
  }
  return true;
}

bool ocmp_ParseStatementLine(CompileState& state) {
  if (ocmp_AtEnd(state.lexer)) return false;
  const StatementStart start = beginStatement(state);
  try {
    // Returns without skipping the line, which leaves `on` or `end` for the caller to read.
    if (!ocmp_ParseStatement(state)) return false;
    requireLineEnd(state);
  } catch (const CompileFailure&) {
    if (!state.dropFailedStatement) throw;
    dropStatement(state, start);
  }
  // After a dropped statement the lexer may stand anywhere in the line; this brings it to the next
  // one either way.
  ocmp_SkipLine(state.lexer);
  return true;
}

void ocmp_DeclareStatementWords(CompilerTables& tables) {
  constexpr std::pair<Symbol, StatementRoutine> kStatements[] = {
      {sym::global, parseGlobal},
      {sym::set, parseSet},
      {sym::the, parseTheAssignment},
      {sym::repeat, parseRepeat},
      {sym::if_, parseIf},
      {sym::else_, [](CompileState& state) { failCompile(state, CompileError::MisplacedElse); }},
      {sym::put, parsePut},
      {sym::exit, parseExit},
      {sym::when, parseWhen},
      {sym::delete_, parseDelete},
      {sym::tell, parseTell},
      {sym::next, parseNext},
      {sym::case_, parseCase},
      {sym::return_, parseReturn},
  };
  for (const auto& [word, routine] : kStatements) ocmp_AddStatement(tables, word, routine);
}

}  // namespace ruvi
