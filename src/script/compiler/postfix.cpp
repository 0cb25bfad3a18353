// The forms that follow an operand: `[index]`, `.name`, `.name(arguments)` and `.name[first..last]`.
#include "script/compiler/expressions.h"

namespace ruvi {
namespace {

// What one form leaves: a value that the next form can take, or a finished statement.
enum class Outcome : uint8_t { Value, Finished };

bool startsPostfix(const Token& token) { return token.is(sym::opDot) || token.is(sym::opOpenBracket); }

// `to` assigns only under `set`, while an equals sign also assigns in a plain statement. For the
// other uses both stay unread, so the `=` in an expression such as `a.b = 1` is left to the
// caller.
bool isAssignment(const Token& token, OperandUse use) {
  if (token.is(sym::opEqual)) return use == OperandUse::Statement || use == OperandUse::Set;
  return token.is(sym::to) && use == OperandUse::Set;
}

// Compiles the assigned value, when one follows.
bool parseAssignedValue(CompileState& state, OperandUse use) {
  if (!isAssignment(peekToken(state), use)) return false;
  ocmp_GetToken(state);
  ocmp_ParseExpression(state);
  return true;
}

Outcome emitMessage(CompileState& state, Symbol message, int count, CallResult result) {
  emitCallOp(state, Opcode::ObjCall, message, count, result);
  return result == CallResult::Wanted ? Outcome::Value : Outcome::Finished;
}

// The object is already on the stack and counts as the first argument: `a[2]` sends getAt with 2
// values, `a[2] = 5` sends setAt with 3.
Outcome parseIndex(CompileState& state, OperandUse use) {
  ocmp_ParseExpression(state);
  requireSymbol(state, sym::opCloseBracket, CompileError::RightBracketExpected);
  if (parseAssignedValue(state, use)) return emitMessage(state, sym::setAt, 3, CallResult::Dropped);
  return emitMessage(state, sym::getAt, 2, CallResult::Wanted);
}

Outcome parseMethodCall(CompileState& state, Symbol name, OperandUse use) {
  const int count = 1 + parseParenthesisedArguments(state);
  // In `a.b(1).c(2)` the first call keeps its result as the object of the second. Under `set` the
  // result is kept too, so the loop in ocmp_ParsePostfix still demands an assignment.
  const bool endsStatement = use == OperandUse::Statement && !startsPostfix(peekToken(state));
  return emitMessage(state, name, count, endsStatement ? CallResult::Dropped : CallResult::Wanted);
}

Outcome parseIndexedProperty(CompileState& state, Symbol name, OperandUse use) {
  ocmp_EmitSymbol(state, name);
  ocmp_ParseExpression(state);
  const bool range = ocmp_ExpectSymbol(state, sym::opRange);
  if (range) ocmp_ParseExpression(state);
  requireSymbol(state, sym::opCloseBracket, CompileError::RightBracketExpected);
  // Object, name and first index make 3, and a range adds its end: `a.word[2..4]` gives 4, or 5
  // with an assigned value.
  const int count = range ? 4 : 3;
  if (parseAssignedValue(state, use)) return emitMessage(state, sym::setProp, count + 1, CallResult::Dropped);
  // When another form follows, as in `a.word[2].char[1]`, it has to work on the part itself, so a
  // reference is fetched instead of the value.
  const bool reference = use == OperandUse::Reference || startsPostfix(peekToken(state));
  return emitMessage(state, reference ? sym::getPropRef : sym::getProp, count, CallResult::Wanted);
}

// Whether `.count` is next, as a count and not as a method or an assigned property of that name.
bool atCount(const CompileState& state, OperandUse use) {
  if (!peekToken(state, 1).is(sym::count)) return false;
  const Token after = peekToken(state, 2);
  return !isOneOf(after, {sym::opOpenParen, sym::opOpenBracket}) && !isAssignment(after, use);
}

Outcome parseInnerProperty(CompileState& state, Symbol name, OperandUse use) {
  if (!atCount(state, use)) {
    emitNamedOp(state, Opcode::GetDotProp, name, 0);
    return Outcome::Value;
  }
  // Passes the dot and `count`, which were only peeked at. `a.b.count` thus becomes one message
  // with `a` and the symbol `b`, and `b` is never fetched by itself.
  state.lexer = lexerAfter(state, 2);
  ocmp_EmitSymbol(state, name);
  return emitMessage(state, sym::count, 2, CallResult::Wanted);
}

Outcome parseDot(CompileState& state, OperandUse use) {
  const Token token = ocmp_GetToken(state);
  // This relies on the numeric order of symbols: those below `then` are refused here, whereas
  // Token::isName draws its line at `sprite`.
  if (!token.isSymbol() || token.symbol < sym::then) failCompile(state, CompileError::NameExpectedAfterKeyword);
  const Symbol name = token.symbol;
  if (ocmp_ExpectSymbol(state, sym::opOpenParen)) return parseMethodCall(state, name, use);
  if (ocmp_ExpectSymbol(state, sym::opOpenBracket)) return parseIndexedProperty(state, name, use);
  if (peekToken(state).is(sym::opDot)) return parseInnerProperty(state, name, use);
  if (parseAssignedValue(state, use)) {
    emitNamedOp(state, Opcode::SetObjProp, name, -2);
    return Outcome::Finished;
  }
  emitNamedOp(state, Opcode::GetObjProp, name, 0);
  return Outcome::Value;
}

}  // namespace

void ocmp_ParsePostfix(CompileState& state, OperandUse use) {
  while (startsPostfix(peekToken(state))) {
    const Outcome outcome = ocmp_GetToken(state).is(sym::opDot) ? parseDot(state, use) : parseIndex(state, use);
    if (outcome == Outcome::Finished) return;
  }
  // Reached when no form finished the statement, so a lone `a.b` fails here. An assignment or a
  // dropped call has already returned from the loop.
  if (use == OperandUse::Statement || use == OperandUse::Set) failCompile(state, CompileError::BadAssignmentTarget);
}

}  // namespace ruvi
