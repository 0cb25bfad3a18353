/*
 * Turns a module's method listing into a MessageTable. The text is first brought to a single line
 * ending, then a one-token-lookahead parser fills the table by reference, line by line, until the
 * text ends or a line reports an error. The shown text is cut from the same normalised copy
 * afterwards, so it is filled in even when parsing stopped early.
 */
#include "script/modules/message_table.h"

#include <algorithm>

#include "script/compiler/lexer.h"

namespace ruvi {
namespace {

constexpr char kLineEnd = '\r';

using Fault = std::optional<ScriptError>;

// The type words that a call tests; any other word takes every value.
struct TypeRow {
  Symbol name;
  ArgumentCheck check;
};

constexpr TypeRow kArgumentTypes[] = {
    {sym::string, {ValueTag::String, ScriptError::StringExpected}},
    {sym::symbol, {ValueTag::Symbol, ScriptError::SymbolExpected}},
    {sym::integer, {ValueTag::Integer, ScriptError::IntegerExpected}},
    {sym::float_, {ValueTag::Float, ScriptError::WrongType}},
    {sym::object, {ValueTag::Object, ScriptError::ObjectExpected}},
};

// Type and method names may be reserved words, but not punctuation.
bool isWord(const Token& token) { return token.isSymbol() && token.symbol >= sym::then && !token.is(sym::opHash); }

class TableParser {
 public:
  TableParser(std::string_view text, MessageTable& table) : lexer_(ocmp_OpenSourceText(text)), table_(table) {}

  void parse() {
    for (; !ocmp_AtEnd(lexer_) && !table_.error; ocmp_SkipLine(lexer_)) table_.error = parseLine();
  }

 private:
  void advance() { token_ = ocmp_NextToken(lexer_); }

  bool accept(Symbol word) {
    if (!token_.is(word)) return false;
    advance();
    return true;
  }

  Fault parseLine() {
    advance();
    if (accept(sym::plix)) return parseName();
    const bool hidden = accept(sym::opDivide);
    ModuleMethod method;
    method.global = accept(sym::opTimes);
    method.onModule = method.global || accept(sym::opPlus);
    const bool marked = method.onModule || accept(sym::on);
    // The marks are taken in a fixed order: `/`, then `*` or `+`, then `on`. A line that is empty,
    // holds only `/`, or starts unmarked with something other than a word is passed over; a mark
    // with no name after it is a fault.
    if (isWord(token_)) return parseMethod(std::move(method));
    return marked || (hidden && !token_.isEnd()) ? Fault(ScriptError::BadMethodLine) : std::nullopt;
  }

  Fault parseName() {
    // The first name wins, and later name lines are ignored without being checked.
    if (!table_.name.empty()) return std::nullopt;
    if (!token_.isSymbol() && token_.kind != Token::Kind::String) return ScriptError::BadModuleName;
    table_.name = token_.isSymbol() ? sym_GetName(token_.symbol) : token_.text;
    return std::nullopt;
  }

  Fault parseMethod(ModuleMethod method) {
    const Symbol name = token_.symbol;
    advance();
    for (bool first = true; !token_.isEnd(); first = false) {
      if (!first && !accept(sym::opComma)) return ScriptError::BadMethodSeparator;
      if (!isWord(token_) && !token_.is(sym::opTimes)) return ScriptError::BadMethodLine;
      if (token_.is(sym::opTimes)) method.takesMore = true;
      // Types after a `*` are still checked for syntax but no longer recorded. `integer, *` gives
      // one argument and takesMore.
      if (!method.takesMore) {
        const auto row = std::ranges::find(kArgumentTypes, token_.symbol, &TypeRow::name);
        // An unlisted type word still adds an entry, so that later arguments keep their positions.
        method.arguments.push_back(row == std::end(kArgumentTypes) ? ArgumentCheck{} : row->check);
      }
      advance();
      // The name after the type, which may be a wildcard too.
      if (isWord(token_) || token_.is(sym::opTimes)) advance();
    }
    // The last typed argument decides: for `object me, any x, string s, any y` typedEnd is 3.
    for (size_t i = 0; i < method.arguments.size(); ++i) {
      if (method.arguments[i].tag != ValueTag::None) method.typedEnd = static_cast<uint32_t>(i + 1);
    }
    method.typedReceiver =
        method.typedEnd > 0 && method.arguments[0].tag != ValueTag::None && method.arguments[0].tag != ValueTag::Object;
    method.name = name;
    // Counts repeated names too, so an index can differ from the place in `methods`: lines a, b, a
    // leave a at place 0 with index 2, and b at place 1 with index 1.
    method.index = methodCount_++;
    const auto [place, added] = table_.places.try_emplace(name, static_cast<uint32_t>(table_.methods.size()));
    if (added) {
      table_.methods.push_back(std::move(method));
    } else {
      table_.methods[place->second] = std::move(method);
    }
    return std::nullopt;
  }

  LexerState lexer_;
  MessageTable& table_;
  Token token_;
  int32_t methodCount_ = 0;
};

std::string withoutHiddenLines(std::string_view text) {
  std::string shown;
  for (bool first = true; !text.empty(); first = false) {
    // Each piece keeps its line end. In "ab\rcd" the first is 3 characters long; the last has no
    // line end, so the minimum picks its full length, 2.
    const std::string_view line = text.substr(0, std::min(text.find(kLineEnd), text.size() - 1) + 1);
    // The first line is kept even if it starts with a slash.
    if (first || !line.starts_with('/')) shown += line;
    text.remove_prefix(line.size());
  }
  return shown;
}

}  // namespace

const ModuleMethod* MessageTable::find(Symbol method) const {
  const auto found = places.find(method);
  return found == places.end() ? nullptr : &methods[found->second];
}

MessageTable plix_ParseMsgTable(std::string_view text) {
  // Left in place, a closing NUL would become an extra line end in the shown text.
  if (text.ends_with('\0')) text.remove_suffix(1);
  std::string lines(text);
  std::ranges::replace_if(
      lines, [](char c) { return c == '\0' || c == '\n'; }, kLineEnd);
  MessageTable table;
  TableParser(lines, table).parse();
  table.shownText = withoutHiddenLines(lines);
  return table;
}

}  // namespace ruvi
