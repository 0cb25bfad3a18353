// The conversions that read a string as the lexer does.
#include <charconv>

#include "script/core/conversions.h"
#include "script/core/symbol_table.h"

#include "script/compiler/lexer.h"

namespace ruvi {

Symbol sym_Intern(VmContext& vm, std::string_view text) { return ocmp_WordToSymbol(vm, text); }

std::optional<int64_t> val_ToIntegerValue(VmContext& vm, const ScriptValue& value) {
  if (value.isNumber()) return value.isFloat() ? roundToInt32(value.floating()) : value.integer();
  if (value.text().empty()) return std::nullopt;
  LexerState lexer = ocmp_OpenSourceText(value.text(), lexerOptionsOf(vm));
  ScannedWord word = ocmp_ScanWord(lexer);
  const bool negative = word.text == "-";
  if (negative) word = ocmp_ScanWord(lexer);
  if (word.digits != word.text.size()) return std::nullopt;

  int64_t number = 0;
  const auto parsed = std::from_chars(word.text.data(), word.text.data() + word.text.size(), number);
  if (parsed.ec == std::errc::result_out_of_range) number = INT64_MAX;
  return negative ? -number : number;
}

}  // namespace ruvi
