/*
 * Parses expressions by recursive descent and emits their code at once, operands before operators,
 * with no tree in between. parseOperators climbs the precedence levels and takes its operands from
 * ocmp_ParseOperand, which picks a branch by the next token and, except after a number, goes on to
 * ocmp_ParsePostfix for dots and brackets. Stop words travel down with the operands, so that an
 * `of` or `to` of the surrounding statement isn't taken for an argument. Emitted code isn't
 * withdrawn, so a choice between forms has to be made by looking ahead, before the operands are
 * parsed.
 */
#include "script/compiler/expressions.h"

#include <algorithm>

#include "script/chunks/text_chunks.h"
#include "script/compiler/the_expressions.h"

namespace ruvi {
namespace {

// ---- Operators

// Loosest first.
enum class Precedence : uint8_t { Or, And, Equality, Comparison, Join, Sum, Product, Prefix };

struct InfixOperator {
  Symbol symbol;
  Precedence precedence;
  Opcode opcode;
};

// `<>` sits a level above `=`, so `a = b <> c` compares `a` with the result of `b <> c`. The order
// of the rows doesn't matter, since findInfix matches by symbol.
constexpr InfixOperator kInfixOperators[] = {
    {sym::opTimes, Precedence::Product, Opcode::Mul},
    {sym::opDivide, Precedence::Product, Opcode::Div},
    {sym::mod, Precedence::Product, Opcode::Mod},
    {sym::opPlus, Precedence::Sum, Opcode::Add},
    {sym::opMinus, Precedence::Sum, Opcode::Sub},
    {sym::opJoin, Precedence::Join, Opcode::JoinStr},
    {sym::opJoinPadded, Precedence::Join, Opcode::JoinPadStr},
    {sym::contains, Precedence::Comparison, Opcode::ContainsStr},
    {sym::starts, Precedence::Comparison, Opcode::StartsStr},
    {sym::opLess, Precedence::Comparison, Opcode::Lt},
    {sym::opLessEqual, Precedence::Comparison, Opcode::LtEq},
    {sym::opGreater, Precedence::Comparison, Opcode::Gt},
    {sym::opGreaterEqual, Precedence::Comparison, Opcode::GtEq},
    {sym::opNotEqual, Precedence::Comparison, Opcode::NtEq},
    {sym::opEqual, Precedence::Equality, Opcode::Eq},
    {sym::and_, Precedence::And, Opcode::And},
    {sym::or_, Precedence::Or, Opcode::Or},
};

const InfixOperator* findInfix(const Token& token) {
  const auto* found = std::ranges::find(kInfixOperators, token.symbol, &InfixOperator::symbol);
  return found == std::end(kInfixOperators) ? nullptr : found;
}

// An operand and the operators after it that bind at least as tightly as `loosest`. They associate to the left.
void parseOperators(CompileState& state, StopWords stop, Precedence loosest) {
  ocmp_ParseOperand(state, stop);
  while (true) {
    const Token token = ocmp_GetToken(state);
    const InfixOperator* infix = findInfix(token);
    if (!infix || infix->precedence < loosest) return ocmp_UngetToken(state, token);
    // The right operand takes only tighter operators, which makes equal ones group from the left:
    // in `a - b - c` it stops at the second minus, Sub is emitted, and the loop goes on to `c`.
    // Above Product comes Prefix, which no row of the table has, so there the right side is a
    // single operand.
    parseOperators(state, stop, static_cast<Precedence>(static_cast<int>(infix->precedence) + 1));
    // Both operands have been emitted by now, so `and` and `or` evaluate their right side whatever
    // the left one gives.
    ocmp_EmitByte(state, infix->opcode, -1);
  }
}

bool isStopWord(const Token& token, StopWords stop) { return std::ranges::find(stop, token.symbol) != stop.end(); }

// ---- Parentheses and lists

void parseParenthesis(CompileState& state, StopWords) {
  ocmp_ParseExpression(state);
  const Token closer = ocmp_GetToken(state);
  if (closer.is(sym::opCloseParen)) return;
  failCompile(state, closer.is(sym::opComma) ? CompileError::OperandExpected : CompileError::RightParenExpected);
}

// Reads `key:` when that is next. A key is one token, which may follow a `#`.
std::optional<Token> readListKey(CompileState& state) {
  // Works on a copy of the lexer state, so the tokens are still unread if no colon follows.
  LexerState lexer = state.lexer;
  Token key = ocmp_NextToken(lexer);
  // Without this test the inner `[` of `[[:]]` would pass for a key, as a colon follows it.
  if (isOneOf(key, {sym::opOpenBracket, sym::opOpenBrace})) return std::nullopt;
  if (key.is(sym::opHash)) key = ocmp_NextToken(lexer);
  if (key.kind == Token::Kind::Invalid || !ocmp_NextToken(lexer).is(sym::opColon)) return std::nullopt;
  state.lexer = lexer;
  return key;
}

void emitList(CompileState& state, bool keyed, int values) {
  emitArgumentCount(state, values, CallResult::Wanted);
  // Takes the values and their count and leaves one list, hence a net effect of -values.
  ocmp_EmitByte(state, keyed ? Opcode::PushPropList : Opcode::PushList, -values);
}

void ocmp_ParseListLiteral(CompileState& state, Symbol closer) {
  if (ocmp_ExpectSymbol(state, closer)) return emitList(state, false, 0);
  if (ocmp_ExpectSymbol(state, sym::opColon)) {
    requireSymbol(state, closer, CompileError::BadEmptyPropList);
    return emitList(state, true, 0);
  }
  bool keyed = false;
  int elements = 0;
  do {
    const std::optional<Token> key = readListKey(state);
    // The first element settles whether the whole list is keyed.
    if (++elements == 1) keyed = key.has_value();
    if (key && !keyed) failCompile(state, CompileError::MixedList);
    if (key) ocmp_EmitLiteral(state, *key);
    // Every value of a keyed list needs a key, so a bare one gets its position, counted from 1:
    // `[#a: 7, 9]` pushes #a, 7, 2, 9, which makes four values for two elements.
    if (keyed && !key) ocmp_EmitInt(state, elements);
    ocmp_ParseExpression(state);
  } while (ocmp_ExpectSymbol(state, sym::opComma));
  requireSymbol(state, closer, CompileError::CommaExpected);
  emitList(state, keyed, keyed ? 2 * elements : elements);
}

// ---- Calls

// Only the second argument may go without its comma.
void readArgumentSeparator(CompileState& state, int count) {
  // Nothing comes before the first argument. At count 1 a missing comma is let through, unless `of
  // castLib` is next, which has an error of its own.
  if (count == 0 || ocmp_ExpectSymbol(state, sym::opComma)) return;
  const Token next = peekToken(state);
  if (next.is(sym::of) && peekToken(state, 1).is(sym::castLib)) failCompile(state, CompileError::MisplacedCastLib);
  if (count > 1)
    failCompile(state, next.is(sym::castLib) ? CompileError::MisplacedCastLib : CompileError::CommaExpected);
}

// `count` starts at the number of arguments already compiled, so after one of them the separator
// rule for the second applies.
int ocmp_ParseArguments(CompileState& state, int count) {
  for (; !atStatementEnd(state); ++count) {
    readArgumentSeparator(state, count);
    ocmp_ParseExpression(state);
  }
  return count;
}

void ocmp_ParseCall(CompileState& state, Symbol name) {
  const int count = parseParenthesisedArguments(state);
  emitCall(state, name, count, CallResult::Wanted);
}

// Called when atNewObject holds, so the first two tokens are known to be `new` and a type word. It
// runs ocmp_ParsePostfix itself, as ocmp_ParseOperand returns straight after it.
void parseNewObject(CompileState& state, OperandUse use) {
  ocmp_GetToken(state);
  const Symbol type = ocmp_GetToken(state).symbol;
  requireSymbol(state, sym::opOpenParen, CompileError::NewWithoutArguments);
  const int count = parseParenthesisedArguments(state);
  state.script.flags |= kScriptModernSyntax;
  // A statement that ends here has no use for the object, so the call must leave nothing on the
  // stack. If more follows, the object is needed for it and has to be kept.
  if (use == OperandUse::Statement && atStatementEnd(state)) {
    return emitCallOp(state, Opcode::NewObj, type, count, CallResult::Dropped);
  }
  emitCallOp(state, Opcode::NewObj, type, count, CallResult::Wanted);
  ocmp_ParsePostfix(state, use);
}

// Reads `of castLib` when that is next. An `of` before anything else must belong to the enclosing statement.
bool readOfCastLib(CompileState& state, StopWords stop) {
  const Token of = peekToken(state);
  if (!of.is(sym::of)) return false;
  const bool castLib = peekToken(state, 1).is(sym::castLib);
  // An `of` that is a stop word stays unread for the statement. If it isn't one and no `castLib`
  // follows, nothing else can claim it and the compile fails.
  if (!castLib && isStopWord(of, stop)) return false;
  state.lexer = lexerAfter(state, 2);
  if (!castLib) failCompile(state, CompileError::NameExpected);
  return true;
}

void parseObjectWordArguments(CompileState& state, const Token& word, StopWords stop) {
  ocmp_ParseOperand(state, stop);
  // `member 3 of castLib 2` pushes 3 and 2 and calls with two arguments. After other words, such
  // as `sound`, an `of` is left unread here.
  const bool inCastLib = isOneOf(word, {sym::member, sym::cast, sym::script}) && readOfCastLib(state, stop);
  if (inCastLib) ocmp_ParseOperand(state, stop);
  emitCall(state, word.symbol, inCastLib ? 2 : 1, CallResult::Wanted);
}

// ---- Reserved words that begin an operand

void parseNegation(CompileState& state, StopWords stop) {
  // Takes one operand, with its dots and brackets, so `-a * b` negates `a` before the product.
  ocmp_ParseOperand(state, stop);
  ocmp_EmitByte(state, Opcode::Inv, 0);
}

void parseNot(CompileState& state, StopWords stop) {
  // The operand ends before an infix operator, so `not a = b` reads as `(not a) = b`.
  ocmp_ParseOperand(state, stop);
  ocmp_EmitByte(state, Opcode::Not, 0);
}

void parseField(CompileState& state, StopWords stop) {
  parseFieldOperands(state, stop);
  ocmp_EmitByte(state, Opcode::GetField, -1);
}

void parseSprite(CompileState& state, StopWords stop) {
  // The parenthesised form is an ordinary call. The bare form may go on with `intersects` or
  // `within`, which turn two operands into one result.
  if (ocmp_ExpectSymbol(state, sym::opOpenParen)) return ocmp_ParseCall(state, sym::sprite);
  ocmp_ParseOperand(state, stop);
  const bool intersects = ocmp_ExpectSymbol(state, sym::intersects);
  if (!intersects && !ocmp_ExpectSymbol(state, sym::within)) return emitCall(state, sym::sprite, 1, CallResult::Wanted);
  ocmp_ParseOperand(state, stop);
  ocmp_EmitByte(state, intersects ? Opcode::OntoSpr : Opcode::IntoSpr, -1);
}

void ocmp_ParseChunkExpression(CompileState& state, StopWords stop) {
  ocmp_ParseChunkRanges(state);
  ocmp_ParseOperand(state, stop);
  // Eight integers and the text go in and one value comes out, so the depth falls by eight.
  ocmp_EmitByte(state, Opcode::GetChunk, -kChunkOperands);
}

struct OperandWord {
  Symbol symbol;
  void (*parse)(CompileState&, StopWords);
};

// Looked up by the token just read; a row's function goes on from the token after it. Unary plus
// emits nothing of its own, and `#` emits the next token as a literal.
constexpr OperandWord kOperandWords[] = {
    {sym::opOpenParen, parseParenthesis},
    {sym::opOpenBracket, [](CompileState& state, StopWords) { ocmp_ParseListLiteral(state, sym::opCloseBracket); }},
    {sym::opOpenBrace, [](CompileState& state, StopWords) { ocmp_ParseListLiteral(state, sym::opCloseBrace); }},
    {sym::opHash, [](CompileState& state, StopWords) { ocmp_EmitLiteral(state, ocmp_GetToken(state)); }},
    {sym::opMinus, parseNegation},
    {sym::opPlus, [](CompileState& state, StopWords stop) { ocmp_ParseOperand(state, stop); }},
    {sym::not_, parseNot},
    {sym::the, [](CompileState& state, StopWords stop) { parseTheExpression(state, stop, Access::Read); }},
    {sym::field, parseField},
    {sym::sprite, parseSprite},
    {sym::true_, [](CompileState& state, StopWords) { ocmp_EmitInt(state, 1); }},
    {sym::false_, [](CompileState& state, StopWords) { ocmp_EmitInt(state, 0); }},
    {sym::return_, [](CompileState& state, StopWords) { emitString(state, "\r"); }},
    {sym::enter, [](CompileState& state, StopWords) { emitString(state, "\x03"); }},
    {sym::tab, [](CompileState& state, StopWords) { emitString(state, "\t"); }},
    {sym::backSpace, [](CompileState& state, StopWords) { emitString(state, "\b"); }},
    {sym::quote, [](CompileState& state, StopWords) { emitString(state, "\""); }},
    {sym::empty, [](CompileState& state, StopWords) { emitString(state, ""); }},
};

const OperandWord* findOperandWord(const Token& token) {
  const auto* found = std::ranges::find(kOperandWords, token.symbol, &OperandWord::symbol);
  return found == std::end(kOperandWords) ? nullptr : found;
}

// ---- Operands

// Whether the token after `member` and its like is their argument; otherwise the word is a variable.
bool startsArgument(const Token& token, StopWords stop) {
  // An infix operator means that the word stands alone: in `member - 1` it is a variable. `not`
  // needs its own test, because kOperandWords would otherwise accept it as the start of an
  // argument.
  if (token.isEnd() || isStopWord(token, stop) || findInfix(token) || token.is(sym::not_)) return false;
  return !token.isSymbol() || token.isName() || isChunkWord(token) || findOperandWord(token);
}

void ocmp_ParseIdentifier(CompileState& state, const Token& name, StopWords stop) {
  // The order matters: a parenthesis makes a call of the name before the special words are looked
  // at, and it is read as a variable only when nothing else claims it.
  if (ocmp_ExpectSymbol(state, sym::opOpenParen)) {
    ocmp_ParseCall(state, name.symbol);
  } else if (isOneOf(name, {sym::void_, sym::space, sym::pi})) {
    emitCall(state, name.symbol, 0, CallResult::Wanted);
  } else if (isObjectWord(name) && startsArgument(peekToken(state), stop)) {
    parseObjectWordArguments(state, name, stop);
  } else if (plr_IsTopLevelName(name.symbol)) {
    emitNamedOp(state, Opcode::PushTopLevel, name.symbol, 1);
    state.script.flags |= kScriptModernSyntax;
  } else {
    emitRead(state, ocmp_ResolveVariable(state, name.symbol, Access::Read));
  }
}

void parseReservedOperand(CompileState& state, const Token& token, StopWords stop) {
  if (const OperandWord* word = findOperandWord(token)) return word->parse(state, stop);
  if (!isChunkWord(token)) {
    const bool missing = token.isEnd() || findInfix(token);
    failCompile(state, missing ? CompileError::OperandExpected : CompileError::MisplacedPunctuation);
  }
  // The chunk word goes back because ocmp_ParseChunkRanges reads it itself.
  ocmp_UngetToken(state, token);
  ocmp_ParseChunkExpression(state, stop);
}

// Must follow the order of ChunkKind: chunkKindOf turns a position here into a kind, and
// parseRangesFrom computes stack places from that.
constexpr Symbol kChunkWords[] = {sym::char_, sym::word, sym::item, sym::line};

// The word must be one of kChunkWords; another would give a value past the last position.
ChunkKind chunkKindOf(const Token& word) {
  return static_cast<ChunkKind>(std::ranges::find(kChunkWords, word.symbol) - kChunkWords);
}

}  // namespace

void ocmp_ParseExpression(CompileState& state, StopWords stop) { parseOperators(state, stop, Precedence::Or); }

void ocmp_ParseOperand(CompileState& state, StopWords stop, OperandUse use) {
  const ParserNesting guard(state);
  if (atNewObject(state)) return parseNewObject(state, use);
  const Token token = ocmp_GetToken(state);
  // A number ends the operand here, and no dots or brackets are looked for after it.
  if (token.isNumber()) return ocmp_EmitLiteral(state, token);
  if (token.kind == Token::Kind::String) {
    ocmp_EmitLiteral(state, token);
  } else if (token.isName()) {
    ocmp_ParseIdentifier(state, token, stop);
  } else {
    parseReservedOperand(state, token, stop);
  }
  ocmp_ParsePostfix(state, use);
}

int parseParenthesisedArguments(CompileState& state) {
  int count = 0;
  // The test itself consumes the closing parenthesis, so `()` returns 0.
  for (; !ocmp_ExpectSymbol(state, sym::opCloseParen); ++count) {
    if (atStatementEnd(state)) failCompile(state, CompileError::UnclosedArguments);
    readArgumentSeparator(state, count);
    ocmp_ParseExpression(state);
  }
  return count;
}

void ocmp_ParseCommand(CompileState& state, Symbol command, int pushed) {
  // Once arguments have been pushed, a `(` is read as part of the next argument and not as the
  // start of a list.
  const bool parenthesised = pushed == 0 && atArgumentList(state);
  if (parenthesised) ocmp_GetToken(state);
  const int count = parenthesised ? parseParenthesisedArguments(state) : ocmp_ParseArguments(state, pushed);
  emitCall(state, command, count, CallResult::Dropped);
}

bool atNewObject(const CompileState& state) {
  return peekToken(state).is(sym::new_) &&
         isOneOf(peekToken(state, 1), {sym::script, sym::plix, sym::timeout, sym::window});
}

bool isObjectWord(const Token& token) {
  return isOneOf(token, {sym::sound, sym::member, sym::cast, sym::castLib, sym::script, sym::window, sym::plix});
}

bool isChunkWord(const Token& token) { return std::ranges::find(kChunkWords, token.symbol) != std::end(kChunkWords); }

namespace {

// Whether a range may be `the last` chunk of its kind within the ranges outside it. Expressions that read a chunk
// take `the last ... of` as a function of the text instead, and keep doing so.
enum class LastChunks : uint8_t { AsFunction, Marked };

// Pushes the ranges of the chunk words that follow, each of a kind outside the one before it, and zeros for the
// levels that none names, up to all of them. `pushed` operands are on the stack already, and no range may be of a
// kind whose first operand lies below `lowest`.
void parseRangesFrom(CompileState& state, int pushed, int lowest, LastChunks lasts) {
  static constexpr Symbol kStop[] = {sym::to, sym::of};
  for (;;) {
    const bool last = lasts == LastChunks::Marked && atLastChunk(state);
    if (!last && !isChunkWord(peekToken(state))) break;
    if (last) state.lexer = lexerAfter(state, 2);
    const ChunkKind kind = chunkKindOf(ocmp_GetToken(state));
    const int place = 2 * static_cast<int>(kind);
    if (place < std::max(pushed, lowest)) failCompile(state, CompileError::ChunksOutOfOrder);
    emitZeros(state, place - pushed);
    if (last) {
      ocmp_EmitInt(state, static_cast<int32_t>(lastChunkMarker(kind)));
      ocmp_EmitInt(state, 0);
    } else {
      ocmp_ParseExpression(state, kStop);
      if (ocmp_ExpectSymbol(state, sym::to)) {
        ocmp_ParseExpression(state, kStop);
      } else {
        // A range with a single bound has 0 as its second integer.
        ocmp_EmitInt(state, 0);
      }
    }
    requireSymbol(state, sym::of, CompileError::OfExpected);
    pushed = place + 2;
  }
  emitZeros(state, kChunkOperands - pushed);
}

}  // namespace

void ocmp_ParseChunkRanges(CompileState& state) { parseRangesFrom(state, 0, 0, LastChunks::AsFunction); }

bool atLastChunk(const CompileState& state) {
  return peekToken(state).is(sym::the) && peekToken(state, 1).is(sym::last) && isChunkWord(peekToken(state, 2));
}

// A first `the last` puts its marker in the first two operands, whatever its kind, as the byte code always has; ranges
// of outer kinds may follow, as in `the last word of line 2 of`, and the last chunk is then the last within them.
void ocmp_ParseTargetChunk(CompileState& state) {
  if (!atLastChunk(state)) return parseRangesFrom(state, 0, 0, LastChunks::Marked);
  state.lexer = lexerAfter(state, 2);
  const ChunkKind kind = chunkKindOf(ocmp_GetToken(state));
  ocmp_EmitInt(state, static_cast<int32_t>(lastChunkMarker(kind)));
  ocmp_EmitInt(state, 0);
  requireSymbol(state, sym::of, CompileError::OfExpected);
  parseRangesFrom(state, 2, 2 * (static_cast<int>(kind) + 1), LastChunks::Marked);
}

void ocmp_ParseOfCastLib(CompileState& state, StopWords stop) {
  if (readOfCastLib(state, stop)) {
    ocmp_ParseOperand(state, stop);
  } else {
    ocmp_EmitInt(state, 0);
  }
}

void parseFieldOperands(CompileState& state, StopWords stop) {
  if (!ocmp_ExpectSymbol(state, sym::opOpenParen)) {
    ocmp_ParseOperand(state, stop);
    return ocmp_ParseOfCastLib(state, stop);
  }
  ocmp_ParseExpression(state);
  const bool castLibGiven = ocmp_ExpectSymbol(state, sym::opComma);
  if (castLibGiven) ocmp_ParseExpression(state);
  requireSymbol(state, sym::opCloseParen, CompileError::UnclosedArguments);
  // A library given after the comma rules out `of castLib`. `field 1`, `field(1, 2)` and `field(1)
  // of castLib 2` each push two values.
  if (!castLibGiven) ocmp_ParseOfCastLib(state, stop);
}

}  // namespace ruvi
