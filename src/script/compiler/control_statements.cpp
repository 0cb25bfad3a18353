// Conditions, loops and `tell`, and the statements that jump out of them.
#include <utility>

#include "script/compiler/statements.h"

namespace ruvi {
namespace {

constexpr int kListLoopValues = 3;  // the list, its count and the position
constexpr int kTellValues = 3;

// ---- Blocks

void enter(CompileState& state, Enclosure::Kind kind) { state.handler.enclosures.push_back({kind, {}, {}}); }
Enclosure& innermost(CompileState& state) { return state.handler.enclosures.back(); }

void emitPop(CompileState& state, int count) {
  if (count > 0) ocmp_EmitOp(state, Opcode::Pop, count, -count);
}

void emitPeek(CompileState& state, int depth) { ocmp_EmitOp(state, Opcode::Peek, depth, 1); }

// Drops what the enclosures from `first` inward keep on the stack.
void emitUnwind(CompileState& state, size_t first) {
  int values = 0;
  for (size_t i = state.handler.enclosures.size(); i-- > first;) {
    const Enclosure::Kind kind = state.handler.enclosures[i].kind;
    if (kind == Enclosure::Kind::Case) ++values;
    if (kind == Enclosure::Kind::ListLoop) values += kListLoopValues;
    if (kind == Enclosure::Kind::Tell) {
      emitPop(state, std::exchange(values, 0));
      ocmp_EmitByte(state, Opcode::TellEnd, -kTellValues);
    }
  }
  emitPop(state, values);
}

// Lands the jumps that exit the innermost enclosure, and ends it.
void leave(CompileState& state) {
  ocmp_ResolveChain(state, innermost(state).exits);
  emitUnwind(state, state.handler.enclosures.size() - 1);
  state.handler.enclosures.pop_back();
}

void finishOpeningLine(CompileState& state) {
  if (!ocmp_GetToken(state).isEnd()) failCompile(state, CompileError::EndOfStatementExpected);
  ocmp_SkipLine(state.lexer);
}

void requireEnd(CompileState& state, Symbol word, CompileError otherwise) {
  if (!ocmp_ExpectSymbol(state, sym::end)) failCompile(state, otherwise);
  requireSymbol(state, word, otherwise);
}

// The lines after this one, up to and including `end word`.
void parseBlock(CompileState& state, Symbol word, CompileError unterminated) {
  finishOpeningLine(state);
  while (ocmp_ParseStatementLine(state)) {
  }
  requireEnd(state, word, unterminated);
}

// ---- if

// An `else` belongs to a one-line `if` when it is on the same line or starts the next.
bool readElseAfterStatement(CompileState& state) {
  LexerState lexer = state.lexer;
  Token token = ocmp_NextToken(lexer);
  if (token.isEnd()) {
    ocmp_SkipLine(lexer);
    token = ocmp_NextToken(lexer);
  }
  if (token.is(sym::else_)) state.lexer = lexer;
  return token.is(sym::else_);
}

void parseBranchStatement(CompileState& state) {
  if (!ocmp_ParseStatement(state)) failCompile(state, CompileError::EndIfExpected);
}

// What follows `then`. Returns whether an `else` has been read after it.
bool parseThenBranch(CompileState& state) {
  if (!peekToken(state).isEnd()) {
    parseBranchStatement(state);
    return readElseAfterStatement(state);
  }
  finishOpeningLine(state);
  while (!peekToken(state).is(sym::else_) && ocmp_ParseStatementLine(state)) {
  }
  if (ocmp_ExpectSymbol(state, sym::else_)) return true;
  requireEnd(state, sym::if_, CompileError::EndIfExpected);
  return false;
}

void parseElseBranch(CompileState& state) {
  if (!peekToken(state).isEnd()) return parseBranchStatement(state);
  parseBlock(state, sym::if_, CompileError::EndIfExpected);
}

// ---- repeat

// The body of a loop whose condition has just been compiled. `prologue` emits what begins a pass, `step` what
// comes between two.
template <typename Prologue, typename Step>
void parseLoopBody(CompileState& state, Enclosure::Kind kind, size_t top, Prologue prologue, Step step) {
  enter(state, kind);
  ocmp_EmitJump(state, Opcode::JmpIfZ, innermost(state).exits);
  prologue();
  parseBlock(state, sym::repeat, CompileError::EndRepeatExpected);
  ocmp_ResolveChain(state, innermost(state).nexts);
  step();
  emitJumpBack(state, top);
  leave(state);
}

void parseWhileLoop(CompileState& state) {
  const size_t top = codePosition(state);
  ocmp_ParseExpression(state);
  parseLoopBody(
      state, Enclosure::Kind::Loop, top, [] {}, [] {});
}

void parseCountingLoop(CompileState& state, Variable counter) {
  static constexpr Symbol kStop[] = {sym::to, sym::down};
  ocmp_ParseExpression(state, kStop);
  emitWrite(state, counter);
  const bool down = ocmp_ExpectSymbol(state, sym::down);
  requireSymbol(state, sym::to, CompileError::ToExpected);

  const size_t top = codePosition(state);
  emitRead(state, counter);
  ocmp_ParseExpression(state);
  ocmp_EmitByte(state, down ? Opcode::GtEq : Opcode::LtEq, -1);
  const auto step = [&] {
    ocmp_EmitInt(state, down ? -1 : 1);
    emitRead(state, counter);
    ocmp_EmitByte(state, Opcode::Add, -1);
    emitWrite(state, counter);
  };
  parseLoopBody(
      state, Enclosure::Kind::Loop, top, [] {}, step);
}

void parseListLoop(CompileState& state, Variable element) {
  ocmp_ParseExpression(state);
  emitPeek(state, 0);
  emitExternalCall(state, sym::count, 1, CallResult::Wanted);
  ocmp_EmitInt(state, 1);

  const size_t top = codePosition(state);
  emitPeek(state, 0);
  emitPeek(state, 2);
  ocmp_EmitByte(state, Opcode::LtEq, -1);
  const auto fetch = [&] {
    emitPeek(state, 2);
    emitPeek(state, 1);
    emitExternalCall(state, sym::getAt, 2, CallResult::Wanted);
    emitWrite(state, element);
  };
  const auto step = [&] {
    ocmp_EmitInt(state, 1);
    ocmp_EmitByte(state, Opcode::Add, -1);
  };
  parseLoopBody(state, Enclosure::Kind::ListLoop, top, fetch, step);
}

// ---- case

struct CaseState {
  JumpChain noMatch;
  bool inBranch = false;
  bool sawOtherwise = false;
};

bool atLabel(const CompileState& state) {
  const Token first = peekToken(state);
  if (isOneOf(first, {sym::opMinus, sym::opPlus, sym::opHash})) return true;
  const Token after = first.is(sym::opOpenParen) ? ocmp_PeekPastParens(lexerAfter(state, 1)) : peekToken(state, 1);
  return isOneOf(after, {sym::opComma, sym::opColon});
}

void beginBranch(CompileState& state, CaseState& branches) {
  if (branches.sawOtherwise) failCompile(state, CompileError::BadCase);
  if (branches.inBranch) ocmp_EmitJump(state, Opcode::Jmp, innermost(state).exits);
  ocmp_ResolveChain(state, branches.noMatch);
  branches.inBranch = true;
  markLine(state);
}

void parseLabels(CompileState& state, CaseState& branches) {
  JumpChain match;
  while (true) {
    emitPeek(state, 0);
    ocmp_ParseExpression(state);
    if (!ocmp_ExpectSymbol(state, sym::opComma)) break;
    ocmp_EmitByte(state, Opcode::NtEq, -1);
    ocmp_EmitJump(state, Opcode::JmpIfZ, match);
  }
  requireSymbol(state, sym::opColon, CompileError::ColonExpected);
  ocmp_EmitByte(state, Opcode::Eq, -1);
  ocmp_EmitJump(state, Opcode::JmpIfZ, branches.noMatch);
  ocmp_ResolveChain(state, match);
}

// False at the line that ends the `case`.
bool parseCaseLine(CompileState& state, CaseState& branches) {
  const Token first = peekToken(state);
  if (first.is(sym::otherwise)) {
    ocmp_GetToken(state);
    beginBranch(state, branches);
    branches.sawOtherwise = true;
    ocmp_ExpectSymbol(state, sym::opColon);
  } else if (atLabel(state)) {
    beginBranch(state, branches);
    parseLabels(state, branches);
  } else if (!branches.inBranch && !first.isEnd() && !isOneOf(first, {sym::end, sym::on})) {
    failCompile(state, CompileError::LabelExpected);
  }
  return ocmp_ParseStatementLine(state);
}

// ---- Jumps out

// Leaves every statement inside the innermost enclosure that `matches`, and returns that enclosure.
Enclosure& unwindTo(CompileState& state, bool (Enclosure::*matches)() const, CompileError outside) {
  auto& enclosures = state.handler.enclosures;
  for (size_t i = enclosures.size(); i-- > 0;) {
    if (!(enclosures[i].*matches)()) continue;
    emitUnwind(state, i + 1);
    return enclosures[i];
  }
  failCompile(state, outside);
}

}  // namespace

void parseIf(CompileState& state) {
  JumpChain end;
  bool hasElse = false;
  do {
    JumpChain otherwise;
    ocmp_ParseExpression(state);
    ocmp_EmitJump(state, Opcode::JmpIfZ, otherwise);
    requireSymbol(state, sym::then, CompileError::ThenExpected);
    hasElse = parseThenBranch(state);
    if (hasElse) ocmp_EmitJump(state, Opcode::Jmp, end);
    ocmp_ResolveChain(state, otherwise);
    markLine(state);
  } while (hasElse && ocmp_ExpectSymbol(state, sym::if_));
  if (hasElse) parseElseBranch(state);
  ocmp_ResolveChain(state, end);
}

void parseRepeat(CompileState& state) {
  if (ocmp_ExpectSymbol(state, sym::while_)) return parseWhileLoop(state);
  requireSymbol(state, sym::with, CompileError::BadRepeat);
  const Variable variable = ocmp_ResolveVariable(state, requireName(state, CompileError::NameExpected), Access::Write);
  if (ocmp_ExpectSymbol(state, sym::in)) return parseListLoop(state, variable);
  requireSymbol(state, sym::opEqual, CompileError::BadAssignmentTarget);
  parseCountingLoop(state, variable);
}

void parseCase(CompileState& state) {
  if (atStatementEnd(state) || atArgumentList(state)) return ocmp_ParseCommand(state, sym::case_);
  ocmp_ParseExpression(state, kStopAtOf);
  if (!ocmp_ExpectSymbol(state, sym::of)) return ocmp_ParseCommand(state, sym::case_, 1);

  enter(state, Enclosure::Kind::Case);
  CaseState branches;
  while (parseCaseLine(state, branches)) {
  }
  requireEnd(state, sym::case_, CompileError::BadCase);
  ocmp_ResolveChain(state, branches.noMatch);
  leave(state);
}

void parseTell(CompileState& state) {
  ocmp_ParseExpression(state, kStopAtTo);
  ocmp_EmitByte(state, Opcode::TellBegin, kTellValues - 1);
  enter(state, Enclosure::Kind::Tell);
  if (!ocmp_ExpectSymbol(state, sym::to)) {
    parseBlock(state, sym::tell, CompileError::EndTellExpected);
  } else if (!ocmp_ParseStatement(state)) {
    failCompile(state, CompileError::StatementExpected);
  }
  leave(state);
}

void parseExit(CompileState& state) {
  if (ocmp_ExpectSymbol(state, sym::repeat)) {
    ocmp_EmitJump(state, Opcode::Jmp, unwindTo(state, &Enclosure::isLoop, CompileError::ExitRepeatOutsideLoop).exits);
  } else if (ocmp_ExpectSymbol(state, sym::tell)) {
    ocmp_EmitJump(state, Opcode::Jmp, unwindTo(state, &Enclosure::isTell, CompileError::ExitTellOutsideTell).exits);
  } else {
    ocmp_EmitReturn(state);
  }
}

void parseNext(CompileState& state) {
  if (!ocmp_ExpectSymbol(state, sym::repeat)) return ocmp_ParseCommand(state, sym::next);
  ocmp_EmitJump(state, Opcode::Jmp, unwindTo(state, &Enclosure::isLoop, CompileError::NextRepeatOutsideLoop).nexts);
}

void parseReturn(CompileState& state) {
  const auto& enclosures = state.handler.enclosures;
  size_t firstCase = enclosures.size();
  while (firstCase > 0 && enclosures[firstCase - 1].kind == Enclosure::Kind::Case) --firstCase;
  emitUnwind(state, firstCase);
  ocmp_ParseCommand(state, sym::return_);
}

}  // namespace ruvi
