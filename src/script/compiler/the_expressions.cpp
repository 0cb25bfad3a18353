/*
 * Compiles what follows the word `the`, for reading or for assignment. The first word is looked up
 * in a table of rows: one without rows is a property known by name, while the rows of the others
 * say which keywords, operands and `of` parts must follow. Operands are pushed as they are read,
 * then the assigned value if there is one, and the closing instruction consumes them. A Phrase
 * carries the access, the stop words and the starting stack depth through these steps.
 */
#include "script/compiler/the_expressions.h"

#include "script/compiler/compiler_tables.h"

namespace ruvi {
namespace {

using Rows = std::span<const TheWordRecord>;

// The `the` phrase being compiled.
struct Phrase {
  Symbol word;
  StopWords stop;
  Access access;
  // The depth before any operand is pushed; emitNumberedProperty subtracts it to learn how many
  // values the phrase has left on the stack.
  int startDepth;
  bool hasChunk = false;
};

void parseValue(CompileState& state, CompileError withoutAssignment) {
  ocmp_ExpectAssign(state, withoutAssignment);
  ocmp_ParseExpression(state);
}

void requireOfOrIn(CompileState& state) {
  const bool present = ocmp_PeekOfOrIn(state);
  ocmp_GetToken(state);
  if (!present) failCompile(state, CompileError::OfExpected);
}

// Reads the `of` before an object. One that ends the line belongs to a `case`.
bool readOfObject(CompileState& state) { return !peekToken(state, 1).isEnd() && ocmp_ExpectSymbol(state, sym::of); }

// Starts after the `of`. A read exchanges the object for the property's value, while a write
// consumes both object and value.
void parseObjectProperty(CompileState& state, const Phrase& phrase, CompileError withoutAssignment) {
  ocmp_ParseOperand(state, phrase.stop);
  if (phrase.access == Access::Read) return emitNamedOp(state, Opcode::GetObjProp, phrase.word, 0);
  parseValue(state, withoutAssignment);
  emitNamedOp(state, Opcode::SetObjProp, phrase.word, -2);
}

// A word with no syntax of its own names a property of the movie or of an object.
void ocmp_ParseTheProperty(CompileState& state, const Phrase& phrase) {
  // Without an `of`, the word names a movie property, which needs no object on the stack.
  if (readOfObject(state)) return parseObjectProperty(state, phrase, CompileError::OfExpected);
  if (phrase.access == Access::Read) return emitNamedOp(state, Opcode::GetMovieProp, phrase.word, 1);
  parseValue(state, CompileError::OfExpected);
  emitNamedOp(state, Opcode::SetMovieProp, phrase.word, -1);
}

// With an object the word is an ordinary property and may be assigned; alone it is a call without
// arguments, which may not.
void parseFunctionWord(CompileState& state, const Phrase& phrase) {
  if (readOfObject(state)) return parseObjectProperty(state, phrase, CompileError::ToExpected);
  if (phrase.access == Access::Write) failCompile(state, CompileError::FunctionAssigned);
  emitCallOp(state, Opcode::TheBuiltin, phrase.word, 0, CallResult::Wanted);
}

// `member("a", 2)` and `sprite(1).member` start with a keyword, yet are expressions that yield an object.
bool atObjectExpression(const CompileState& state) {
  const Token word = peekToken(state);
  if (!(isObjectWord(word) || word.is(sym::sprite)) || !peekToken(state, 1).is(sym::opOpenParen)) return false;
  // A single value in parentheses, as in `member (3)`, may be just the keyword's operand. Several
  // values, none, or a dot after the closing parenthesis show that the whole is an object.
  return opensArgumentList(lexerAfter(state, 2)) || peekPastCall(state).is(sym::opDot);
}

// Reads a keyword, with any chunk before it. Returns the rows from the one that matches; none when none does.
Rows matchKeyword(CompileState& state, Phrase& phrase, Rows rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // A row after a continuing one is the next part of the same phrase, not an alternative to
    // start with.
    if (i > 0 && (rows[i - 1].flags & kTheContinues)) continue;
    // A chunk is read at most once and cannot be given back, so it stays in force for the rows
    // tried after this one.
    if ((rows[i].flags & kTheChunk) && !phrase.hasChunk && isChunkWord(peekToken(state))) {
      ocmp_ParseChunkRanges(state);
      phrase.hasChunk = true;
    }
    if (ocmp_ExpectSymbol(state, rows[i].keyword)) return rows.subspan(i);
  }
  return {};
}

void parseRowOperands(CompileState& state, const TheWordRecord& row, StopWords stop) {
  if (row.flags & kTheOfAfter) requireOfOrIn(state);
  if (row.keyword == sym::field) return parseFieldOperands(state, stop);
  // In a continuing row the operand must stop at `of`, which introduces the next part and is read
  // by ocmp_ParseTheWord.
  if (row.flags & kTheOperand) ocmp_ParseOperand(state, row.flags & kTheContinues ? kStopAtOf : stop);
  if (row.flags & kTheOfCastLib) ocmp_ParseOfCastLib(state, stop);
}

void emitNumberedProperty(CompileState& state, const Phrase& phrase, const TheWordRecord& row) {
  const bool write = phrase.access == Access::Write;
  if (write && !(row.flags & kTheSettable)) failCompile(state, CompileError::OfExpected);
  if (write) parseValue(state, CompileError::ToExpected);
  ocmp_EmitInt(state, row.property);
  // Everything pushed since the phrase began, the property number included. One operand makes 2,
  // so a read changes the depth by -1; a write has the value as well and changes it by -3.
  const int consumed = state.handler.stackDepth - phrase.startDepth;
  // Relies on each category that allows chunks being followed directly by its chunk variant in
  // TheCategory.
  const int category = static_cast<int>(row.category) + (phrase.hasChunk ? 1 : 0);
  ocmp_EmitOp(state, write ? Opcode::TheSet : Opcode::TheGet, category, write ? -consumed : 1 - consumed);
}

void ocmp_ParseTheWord(CompileState& state, Phrase& phrase, Rows rows) {
  const uint16_t form = rows.front().flags;
  if (form & kTheFunction) return parseFunctionWord(state, phrase);
  if (form & kTheOfFirst) requireOfOrIn(state);
  if (form & (kTheOfFirst | kTheKeyword)) rows = atObjectExpression(state) ? Rows() : matchKeyword(state, phrase, rows);
  if (rows.empty()) {
    // Once a chunk has been read, or where the word demands a keyword, there is no falling back to
    // a property of an object.
    if (phrase.hasChunk || (form & kTheKeyword)) failCompile(state, CompileError::UnknownPhrase);
    return parseObjectProperty(state, phrase, CompileError::ToExpected);
  }
  parseRowOperands(state, rows.front(), phrase.stop);
  // Each continuing row must have a successor in the table. The last row reached supplies the
  // property number and category.
  while (rows.front().flags & kTheContinues) {
    rows = rows.subspan(1);
    requireOfOrIn(state);
    requireSymbol(state, rows.front().keyword, CompileError::UnknownPhrase);
    parseRowOperands(state, rows.front(), phrase.stop);
  }
  emitNumberedProperty(state, phrase, rows.front());
}

}  // namespace

void parseTheExpression(CompileState& state, StopWords stop, Access access) {
  const Token word = ocmp_GetToken(state);
  if (!word.isSymbol()) failCompile(state, CompileError::PropertyExpected);
  Phrase phrase{word.symbol, stop, access, state.handler.stackDepth};
  const Rows rows = findTheWord(word.symbol);
  if (rows.empty()) return ocmp_ParseTheProperty(state, phrase);
  ocmp_ParseTheWord(state, phrase, rows);
}

}  // namespace ruvi
