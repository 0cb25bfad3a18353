/*
 * Turns source text into tokens on demand, with a position and a line number as its moving state.
 * Scanning rests on peekChar, which steps over continued line ends and counts their lines, so that
 * words and strings run on across them. ocmp_NextToken scans a word and sorts it into number,
 * string or symbol. A line end gives an empty word and stays unread until ocmp_SkipLine passes it.
 * A token keeps the place where its scan began, which lets ocmp_PushToken rewind to it.
 */
#include "script/compiler/lexer.h"

#include <algorithm>
#include <array>
#include <limits>

#include "interfaces/script_value.h"
#include "platform/text/text.h"
#include "script/compiler/upcalls.h"
#include "script/core/vm_context.h"

namespace ruvi {
namespace {

constexpr size_t kMaxWordLength = 1021;
constexpr int kFirstVersionWithoutNotSign = 0x850;
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
constexpr std::string_view kNotSignContinuations[] = {"\xC2\xAC\r", "\xAC\r", "\xC2\r"};

enum class LexClass : uint8_t { Letter, Digit, Space, LineEnd, Other };
using CharClassTable = std::array<LexClass, 256>;

// The bytes of a multi-byte character are letters, so that names can be written in any script.
constexpr CharClassTable kCharClasses = [] {
  CharClassTable table{};
  for (int c = 0; c < static_cast<int>(table.size()); ++c) {
    // The dot counts as a letter here; with dot syntax on, continuesWord and ocmp_ScanWord treat
    // it apart.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c >= 0x80;
    table[c] = letter ? LexClass::Letter : c <= ' ' ? LexClass::Space : LexClass::Other;
    if (c >= '0' && c <= '9') table[c] = LexClass::Digit;
  }
  // The loop puts `\r` among the spaces, so it must be set afterwards, or skipSpaces would run on
  // into the next line. A line feed stays a space.
  table['\r'] = LexClass::LineEnd;
  return table;
}();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
LexClass classOf(char c) { return kCharClasses[static_cast<unsigned char>(c)]; }

std::string_view rest(const LexerState& lexer) { return lexer.source.substr(lexer.position); }

size_t continuationLength(const LexerState& lexer) {
  const std::string_view text = rest(lexer);
  if (lexer.options.backslashContinuation && text.starts_with("\\\r")) return 2;
  if (!lexer.options.notSignContinuation) return 0;
  for (const std::string_view continuation : kNotSignContinuations) {
    if (text.starts_with(continuation)) return continuation.size();
  }
  return 0;
}

// The next character, past any continuations. The end of the text reads as a line end.
char peekChar(LexerState& lexer) {
  while (const size_t length = continuationLength(lexer)) {
    lexer.position += length;
    ++lexer.line;
  }
  return ocmp_AtEnd(lexer) ? '\r' : lexer.source[lexer.position];
}

char ocmp_ReadChar(LexerState& lexer) { return lexer.source[lexer.position++]; }

void skipSpaces(LexerState& lexer) {
  while (true) {
    if (classOf(peekChar(lexer)) == LexClass::Space) {
      ++lexer.position;
    } else if (rest(lexer).starts_with(kIdeographicSpace)) {
      // The bytes of this space are of class Letter, so the class test above can't catch it.
      lexer.position += kIdeographicSpace.size();
    } else {
      return;
    }
  }
}

// A comment's two dashes may have a continuation between them, which the reader skips like any other.
bool atComment(const LexerState& lexer) {
  if (!rest(lexer).starts_with('-')) return false;
  LexerState after = lexer;
  ++after.position;
  return peekChar(after) == '-';
}

void skipToLineEnd(LexerState& lexer) {
  while (peekChar(lexer) != '\r') ++lexer.position;
}

void appendChar(LexerState& lexer, ScannedWord& word) {
  const char c = ocmp_ReadChar(lexer);
  // The character is read even when the word is full, so an overlong word is cut at 1021 and its
  // tail isn't taken for a new word.
  if (word.text.size() == kMaxWordLength) return;
  word.text += c;
  if (classOf(c) == LexClass::Digit) ++word.digits;
}

bool startsNumber(std::string_view word) {
  // `.5` counts as a number, a lone `.` or `..` doesn't. The word must not be empty.
  return classOf(word[0]) == LexClass::Digit || (word[0] == '.' && word.size() > 1 && word[1] != '.');
}

bool continuesWord(LexerState& lexer, std::string_view word) {
  const char c = peekChar(lexer);
  // With dot syntax, `1.5` is one word, `a.b` ends at the dot, and `1..2` ends before the two
  // dots.
  if (c == '.' && lexer.options.dotSyntax) return startsNumber(word) && !rest(lexer).starts_with("..");
  // A sign belongs to a word only after an exponent letter, as in `1e-5`; `1-5` stops at the
  // minus.
  if (c == '-' || c == '+') return startsNumber(word) && (word.ends_with('e') || word.ends_with('E'));
  return classOf(c) == LexClass::Digit ||
         (classOf(c) == LexClass::Letter && !rest(lexer).starts_with(kIdeographicSpace));
}

void reject(Token& token, CompileError error) {
  token.kind = Token::Kind::Invalid;
  token.error = error;
}

// The same reading as a string's at run time, so a number too large or too small for a float is infinite or 0.
void readNumber(const ScannedWord& word, Token& token) {
  const std::optional<double> number = txt_ParseNumber(word.text);
  if (!number) return reject(token, CompileError::BadNumber);
  token.number = *number;
  // A point or an exponent makes the digit count fall short of the length, so `1.0` is a float. So
  // is 2147483648, one more than int32_t holds.
  const bool integer = word.digits == word.text.size() && token.number <= std::numeric_limits<int32_t>::max();
  token.kind = integer ? Token::Kind::Integer : Token::Kind::Float;
  if (integer) token.integer = static_cast<int32_t>(token.number);
}

void ocmp_ScanString(LexerState& lexer, Token& token) {
  for (char c = peekChar(lexer); c != '"'; c = peekChar(lexer)) {
    if (c == '\r') {
      // The end of the text also reads as `\r`, so it is tested for; otherwise the loop would read
      // past the text when line ends are allowed.
      if (ocmp_AtEnd(lexer) || !lexer.options.lineEndsInStrings) return reject(token, CompileError::UnterminatedString);
      ++lexer.line;
    }
    token.text += ocmp_ReadChar(lexer);
  }
  ++lexer.position;
  token.kind = Token::Kind::String;
}

void combineOperator(LexerState& lexer, std::string& word) {
  for (const std::string_view pair : {"&&", ">=", "<>", "<="}) {
    // Spaces aren't skipped, so `> =` stays two tokens. A combined word has two characters and
    // matches no later pair.
    if (word == pair.substr(0, 1) && ocmp_MatchChar(lexer, pair[1])) word = pair;
  }
}

// How a token changes the depth of parentheses, brackets and braces.
int nestingOf(const Token& token) {
  if (token.is(sym::opOpenParen) || token.is(sym::opOpenBracket) || token.is(sym::opOpenBrace)) return 1;
  if (token.is(sym::opCloseParen) || token.is(sym::opCloseBracket) || token.is(sym::opCloseBrace)) return -1;
  return 0;
}

}  // namespace

LexerOptions lexerOptionsOf(VmContext& vm) {
  return {.dotSyntax = vm.dotSyntax(),
          .backslashContinuation = vm.continuationCharacter != kCharacterDisabled,
          .notSignContinuation = plr_GetMovieFileVersion(vm) < kFirstVersionWithoutNotSign};
}

bool ocmp_MatchChar(LexerState& lexer, char expected) {
  // The second test keeps an expected `\r` from matching the one that peekChar makes up at the
  // end.
  if (peekChar(lexer) != expected || ocmp_AtEnd(lexer)) return false;
  ++lexer.position;
  return true;
}

ScannedWord ocmp_ScanWord(LexerState& lexer) {
  ScannedWord word;
  skipSpaces(lexer);
  const char first = peekChar(lexer);
  if (first == '\r' || atComment(lexer)) return word;
  appendChar(lexer, word);
  if (classOf(first) == LexClass::Other) return word;
  if (first == '.' && lexer.options.dotSyntax) {
    const char second = peekChar(lexer);
    if (second == '.' || classOf(second) == LexClass::Digit) appendChar(lexer, word);
    if (word.digits == 0) return word;
  }
  while (continuesWord(lexer, word.text)) appendChar(lexer, word);
  return word;
}

Token ocmp_NextToken(LexerState& lexer, TokenMode mode) {
  Token token;
  token.position = lexer.position;
  token.line = lexer.line;
  ScannedWord word = ocmp_ScanWord(lexer);
  if (word.text.empty()) return token;
  if (startsNumber(word.text)) {
    readNumber(word, token);
  } else if (word.text == "\"") {
    ocmp_ScanString(lexer, token);
  } else {
    if (mode.combine) combineOperator(lexer, word.text);
    token.symbol = sym_NameStoreFind(word.text, mode.create);
    if (token.symbol != kNoSymbol) token.kind = Token::Kind::Symbol;
  }
  return token;
}

void ocmp_PushToken(LexerState& lexer, const Token& token) {
  lexer.position = token.position;
  lexer.line = token.line;
}

// Starts inside a parenthesis already opened. The lexer is a copy, so the caller's stays put. If
// the line ends first, the result is an end token.
Token ocmp_PeekPastParens(LexerState lexer) {
  for (int depth = 1; depth > 0;) {
    const Token token = ocmp_NextToken(lexer);
    if (token.isEnd()) break;
    depth += nestingOf(token);
  }
  return ocmp_NextToken(lexer);
}

bool opensArgumentList(LexerState lexer) {
  Token token = ocmp_NextToken(lexer);
  if (token.is(sym::opCloseParen)) return true;
  for (int depth = 1; depth > 0 && !token.isEnd(); token = ocmp_NextToken(lexer)) {
    // Only a comma at the outermost level counts: `(a, b)` is an argument list, while `(a)` and
    // `([1, 2])` are not.
    if (depth == 1 && token.is(sym::opComma)) return true;
    depth += nestingOf(token);
  }
  return false;
}

void ocmp_SkipLine(LexerState& lexer) {
  skipToLineEnd(lexer);
  if (ocmp_MatchChar(lexer, '\r')) ++lexer.line;
}

size_t ocmp_LineEndPosition(LexerState lexer) {
  skipToLineEnd(lexer);
  return lexer.position;
}

// Unlike a word, which is read to its end, this stops at 1021 characters and leaves the rest
// unread.
std::string ocmp_ReadRestOfLine(LexerState& lexer) {
  skipSpaces(lexer);
  std::string text;
  while (text.size() < kMaxWordLength && peekChar(lexer) != '\r') text += ocmp_ReadChar(lexer);
  return text;
}

// `line` counts from 0, and a negative one gives the first line. Line ends within continuations
// count too, as they do in peekChar. On failure the lexer is unchanged.
std::optional<SourceLine> ocmp_SeekLine(LexerState& lexer, int line) {
  size_t start = 0;
  for (int passed = 0; passed < line; ++passed) {
    const size_t lineEnd = lexer.source.find('\r', start);
    if (lineEnd == std::string_view::npos) return std::nullopt;
    start = lineEnd + 1;
  }
  lexer.position = start;
  lexer.line = std::max(line, 0);
  return SourceLine{start, ocmp_LineEndPosition(lexer)};
}

ScriptValue tokenValue(const Token& token) {
  switch (token.kind) {
    case Token::Kind::Integer: return token.integer;
    case Token::Kind::Float: return token.number;
    case Token::Kind::String: return token.text;
    case Token::Kind::Symbol: return token.symbol;
    default: return {};
  }
}

Symbol ocmp_WordToSymbol(VmContext& vm, std::string_view text) {
  LexerState lexer = ocmp_OpenSourceText(text, {.dotSyntax = vm.dotSyntax()});
  // Takes the first word alone and combines nothing, so `>=` gives the symbol of `>`.
  return ocmp_NextToken(lexer, {.combine = false}).symbol;
}

bool ocmp_StringToSymbol(VmContext& vm, ScriptValue& value) {
  // True means that the value is a symbol on return. A string that yields none is left as it was.
  if (!value.isString()) return value.isSymbol();
  const Symbol symbol = ocmp_WordToSymbol(vm, value.text());
  if (symbol == kNoSymbol) return false;
  value = symbol;
  return true;
}

}  // namespace ruvi
