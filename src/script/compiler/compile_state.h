// The state of one compile, and what every part of the parser does with it: read tokens, resolve names, fail.
// The parser is one-pass recursive descent; it emits code as it reads. A compile shares nothing with another, so
// compiles nest.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "script/compiler/lexer.h"
#include "script/core/opcodes.h"
#include "script/core/script_block.h"

namespace ruvi {

// Declared names; a name's position is its slot.
class NameList {
 public:
  std::optional<int> find(Symbol name) const {
    const auto found = slots_.find(name);
    return found == slots_.end() ? std::nullopt : std::optional(found->second);
  }
  // False when the name is there already.
  bool add(Symbol name) {
    const bool added = slots_.emplace(name, static_cast<int>(names_.size())).second;
    if (added) names_.push_back(name);
    return added;
  }
  const std::vector<Symbol>& names() const { return names_; }

 private:
  std::vector<Symbol> names_;
  std::map<Symbol, int> slots_;
};

// The positions of forward jumps that wait for one target.
using JumpChain = std::vector<size_t>;

// A statement that encloses the one being compiled. All but a plain loop keep values on the stack, which a jump out
// of them must drop.
struct Enclosure {
  enum class Kind : uint8_t { Loop, ListLoop, Case, Tell };

  Kind kind = Kind::Loop;
  JumpChain exits;
  JumpChain nexts;

  bool isLoop() const { return kind == Kind::Loop || kind == Kind::ListLoop; }
  bool isTell() const { return kind == Kind::Tell; }
};

// How much of the handler its line table covers so far.
struct LineMark {
  int line = 0;
  size_t codeSize = 0;
};

struct HandlerState {
  HandlerRecord record;
  NameList arguments;
  NameList locals;
  NameList globals;
  std::vector<Enclosure> enclosures;
  LineMark lineMark;
  int stackDepth = 0;
};

using LiteralConstant = std::variant<std::string, double>;

struct CompileState {
  VmContext& vm;
  LexerState lexer;
  ScriptBlock& script;

  CompileError error = CompileError::None;
  bool dropFailedStatement = false;  // the error hook's verdict on `error`
  int nesting = 0;

  NameList handlerNames{};
  NameList properties{};
  NameList globals{};
  std::map<LiteralConstant, int> literalIndexes{};
  HandlerState handler{};
};

// ---- Errors

// Unwinds the parser to the statement or compile that deals with `CompileState::error`.
struct CompileFailure {};

// Records the first error of a compile and offers it to the error hook.
void ocmp_SetError(CompileState& state, CompileError error);
[[noreturn]] void failCompile(CompileState& state, CompileError error);

// Bounds the parser's recursion.
class ParserNesting {
 public:
  explicit ParserNesting(CompileState& state);
  ParserNesting(const ParserNesting&) = delete;
  ParserNesting& operator=(const ParserNesting&) = delete;
  ~ParserNesting() { --state_.nesting; }

 private:
  CompileState& state_;
};

// ---- Tokens

inline bool isOneOf(const Token& token, std::initializer_list<Symbol> words) {
  return std::ranges::find(words, token.symbol) != words.end();
}

// The next token; a malformed one fails the compile.
Token ocmp_GetToken(CompileState& state);
inline void ocmp_UngetToken(CompileState& state, const Token& token) { ocmp_PushToken(state.lexer, token); }

// The lexer as it will stand after `count` more tokens.
LexerState lexerAfter(const CompileState& state, int count);
Token peekToken(const CompileState& state, int skipped = 0);

// Reads the next token when it is `word`.
bool ocmp_ExpectSymbol(CompileState& state, Symbol word);
void requireSymbol(CompileState& state, Symbol word, CompileError otherwise);
Symbol requireName(CompileState& state, CompileError otherwise);

// Reads `=` or `to`.
void ocmp_ExpectAssign(CompileState& state, CompileError otherwise = CompileError::AssignmentExpected);
bool ocmp_PeekOfOrIn(const CompileState& state);

// A statement ends with its line or, in a one-line `if`, at `else`.
inline bool endsStatement(const Token& token) { return token.isEnd() || token.is(sym::else_); }
inline bool atStatementEnd(const CompileState& state) { return endsStatement(peekToken(state)); }

// Whether the next token is a parenthesis around nothing or around several values.
bool atArgumentList(const CompileState& state);

// With a word and an opening parenthesis or bracket next, the token after the closing one.
Token peekPastCall(const CompileState& state);

// ---- Names

struct Variable {
  VarKind kind = VarKind::Local;
  int reference = 0;  // the slot of an argument or local, otherwise the name index
};

enum class Access : uint8_t { Read, Write };

// The index by which code refers to a name; it is added to the cast library's names when new.
NameIndex nameIndexOf(CompileState& state, Symbol name);

// `_movie`, `_player` and the other objects that every script can name.
bool plr_IsTopLevelName(Symbol name);

// Whether the script or the handler has declared or assigned the name.
bool isDeclared(const CompileState& state, Symbol name);
bool isDeclaredGlobal(const CompileState& state, Symbol name);

// Whether this script leaves undeclared names to be looked up when it runs.
bool allowsUndeclared(const CompileState& state);

// Writing to a name that resolves to nothing makes a local; reading it fails.
Variable ocmp_ResolveVariable(CompileState& state, Symbol name, Access access);

}  // namespace ruvi
