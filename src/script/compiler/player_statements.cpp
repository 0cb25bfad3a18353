// The player's commands that have words of their own. All but `hilite` become ordinary calls.
#include "script/compiler/compiler_tables.h"
#include "script/compiler/expressions.h"

namespace ruvi {
namespace {

// Pushes the next word as a symbol when it is one of `words`.
bool parseOptionWord(CompileState& state, std::initializer_list<Symbol> words) {
  if (!isOneOf(peekToken(state), words)) return false;
  ocmp_EmitSymbol(state, ocmp_GetToken(state).symbol);
  return true;
}

// `movie m`, or `[frame] f [of movie m]`. Returns the number of arguments pushed.
int parseDestination(CompileState& state) {
  // A bare `go` is left to the command, which refuses it.
  if (atArgumentList(state) || atStatementEnd(state)) return 0;
  if (ocmp_ExpectSymbol(state, sym::movie)) {
    ocmp_EmitInt(state, 1);
  } else {
    ocmp_ExpectSymbol(state, sym::frame);
    ocmp_ParseExpression(state, kStopAtOf);
    if (!ocmp_ExpectSymbol(state, sym::of)) return 1;
    requireSymbol(state, sym::movie, CompileError::MovieExpected);
  }
  ocmp_ParseExpression(state);
  return 2;
}

void parseGo(CompileState& state) {
  ocmp_ExpectSymbol(state, sym::to);
  const int pushed = parseOptionWord(state, {sym::loop, sym::next, sym::previous}) ? 1 : parseDestination(state);
  ocmp_ParseCommand(state, sym::go, pushed);
}

void parsePlay(CompileState& state) {
  const int pushed = ocmp_ExpectSymbol(state, sym::done) ? 0 : parseDestination(state);
  ocmp_ParseCommand(state, sym::play, pushed);
}

void parseHilite(CompileState& state) {
  const auto isFieldWord = [](const Token& token) { return isOneOf(token, {sym::field, sym::cast, sym::member}); };
  const Token first = peekToken(state);
  if (first.is(sym::member) && peekToken(state, 1).is(sym::opOpenParen)) {
    ocmp_ParseOperand(state, {}, OperandUse::Reference);
    return emitCallOp(state, Opcode::ObjCall, sym::hilite, 1, CallResult::Dropped);
  }
  if (!atLastChunk(state) && !isChunkWord(first) && !isFieldWord(first)) return ocmp_ParseCommand(state, sym::hilite);
  ocmp_ParseTargetChunk(state);
  if (!isFieldWord(ocmp_GetToken(state))) failCompile(state, CompileError::FieldExpected);
  parseFieldOperands(state);
  ocmp_EmitByte(state, Opcode::HiliteChunk, -kChunkOperands - 2);
}

void parseSound(CompileState& state) {
  const bool verb = parseOptionWord(state, {sym::close, sym::fadeIn, sym::fadeOut, sym::stop, sym::playFile});
  ocmp_ParseCommand(state, sym::sound, verb ? 1 : 0);
}

// `open window name` opens the window of that name, made for it when there is none: as window().new(name).open(),
// since in current movies window(name) finds only windows already made.
void parseOpenWindow(CompileState& state) {
  emitCall(state, sym::window, 0, CallResult::Wanted);
  ocmp_ParseExpression(state);
  emitCallOp(state, Opcode::ObjCall, sym::new_, 2, CallResult::Wanted);
  emitCallOp(state, Opcode::ObjCall, sym::open, 1, CallResult::Dropped);
}

// `window` followed by a name, in parentheses or not; `open window()` and the like stay ordinary calls.
bool atWindowName(const CompileState& state) {
  if (!peekToken(state).is(sym::window)) return false;
  const Token next = peekToken(state, 1);
  if (next.is(sym::opOpenParen)) return !peekToken(state, 2).is(sym::opCloseParen);
  return next.kind == Token::Kind::String || next.isName();
}

void parseOpen(CompileState& state) {
  static constexpr Symbol kStop[] = {sym::with};
  if (atArgumentList(state)) return ocmp_ParseCommand(state, sym::open);
  if (atWindowName(state)) {
    ocmp_GetToken(state);
    return parseOpenWindow(state);
  }
  ocmp_ParseExpression(state, kStop);
  const bool application = ocmp_ExpectSymbol(state, sym::with);
  if (application) ocmp_ParseExpression(state);
  ocmp_ParseCommand(state, sym::open, application ? 2 : 1);
}

}  // namespace

void ocmp_RegisterCommandSyntax(CompilerTables& tables) {
  ocmp_AddStatement(tables, sym::go, parseGo);
  ocmp_AddStatement(tables, sym::play, parsePlay);
  ocmp_AddStatement(tables, sym::hilite, parseHilite);
  ocmp_AddStatement(tables, sym::puppetSound, [](CompileState& state) { ocmp_ParseCommand(state, sym::puppetSound); });
  ocmp_AddStatement(tables, sym::sound, parseSound);
  ocmp_AddStatement(tables, sym::open, parseOpen);
}

}  // namespace ruvi
