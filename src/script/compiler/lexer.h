// The lexer: Ormel source text to tokens.
// A LexerState is a few words that refer to the text, so looking ahead is reading from a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interfaces/symbol.h"
#include "script/compiler/compile_error.h"

namespace ruvi {

class ScriptValue;
class VmContext;

// What the language has gained and lost from one movie version to the next.
struct LexerOptions {
  bool dotSyntax = true;  // otherwise a dot is a letter
  bool backslashContinuation = true;
  bool notSignContinuation = false;
  bool lineEndsInStrings = false;
};

struct LexerState {
  std::string_view source;
  LexerOptions options;
  size_t position = 0;
  int line = 0;  // from 0; a continuation starts a new one
};

struct Token {
  enum class Kind : uint8_t { End, Integer, Float, String, Symbol, Invalid };  // End: of the line or of the text

  Kind kind = Kind::End;
  Symbol symbol = kNoSymbol;
  int32_t integer = 0;
  double number = 0;
  std::string text;
  CompileError error = CompileError::None;  // what makes it Invalid

  // Where the lexer stood before this token.
  size_t position = 0;
  int line = 0;

  bool is(Symbol word) const { return symbol == word; }
  bool isEnd() const { return kind == Kind::End; }
  bool isSymbol() const { return kind == Kind::Symbol; }
  bool isNumber() const { return kind == Kind::Integer || kind == Kind::Float; }
  // A symbol that is neither punctuation nor a reserved word.
  bool isName() const { return isSymbol() && symbol > sym::sprite; }
};

struct TokenMode {
  bool combine = true;  // join `&&`, `<=`, `<>` and `>=`
  bool create = true;   // otherwise a word that is no symbol yet reads as End
};

struct ScannedWord {
  std::string text;  // empty at a comment and at the end of the line
  size_t digits = 0;
};

struct SourceLine {
  size_t start = 0;
  size_t end = 0;
};

// The options of the movie that `vm` runs.
LexerOptions lexerOptionsOf(VmContext& vm);

inline LexerState ocmp_OpenSourceText(std::string_view source, LexerOptions options = {}) { return {source, options}; }
inline bool ocmp_AtEnd(const LexerState& lexer) { return lexer.position >= lexer.source.size(); }
bool ocmp_MatchChar(LexerState& lexer, char expected);

ScannedWord ocmp_ScanWord(LexerState& lexer);

// An End token leaves the lexer before the comment or line end: only ocmp_SkipLine passes those.
Token ocmp_NextToken(LexerState& lexer, TokenMode mode = {});

// Returns to where `token` was read.
void ocmp_PushToken(LexerState& lexer, const Token& token);

// With an opening parenthesis or bracket just read, the token after the one that closes it.
Token ocmp_PeekPastParens(LexerState lexer);

// With an opening parenthesis just read, whether it holds nothing or several values: no expression does.
bool opensArgumentList(LexerState lexer);

// Passes the rest of the line, its continuations and its line end.
void ocmp_SkipLine(LexerState& lexer);
size_t ocmp_LineEndPosition(LexerState lexer);

// The rest of the line without its leading spaces, continuations joined. The line end stays unread.
std::string ocmp_ReadRestOfLine(LexerState& lexer);

// Moves to the start of a line and returns its extent, continuations included; nothing when the text is shorter.
std::optional<SourceLine> ocmp_SeekLine(LexerState& lexer, int line);

// A number, string or symbol token as a value; any other gives a value with no tag.
ScriptValue tokenValue(const Token& token);

// The symbol of a text's first word; kNoSymbol when it starts with anything else.
Symbol ocmp_WordToSymbol(VmContext& vm, std::string_view text);

// Turns a string into the symbol of its first word. False, with the value untouched, unless it ends up a symbol.
bool ocmp_StringToSymbol(VmContext& vm, ScriptValue& value);

}  // namespace ruvi
