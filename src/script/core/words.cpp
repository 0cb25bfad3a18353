// The conversions that read a string as the lexer does.
#include <algorithm>
#include <charconv>

#include "script/core/conversions.h"
#include "script/core/symbol_table.h"
#include "script/core/vm_context.h"

#include "script/compiler/lexer.h"

namespace ruvi {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Symbol sym_Intern(VmContext& vm, std::string_view text) { return ocmp_WordToSymbol(vm, text); }

std::optional<int64_t> val_ToIntegerValue(VmContext& vm, const ScriptValue& value) {
  if (value.isNumber()) return value.isFloat() ? roundToInt32(value.floating()) : value.integer();
  if (value.text().empty()) return std::nullopt;
  LexerState lexer = ocmp_OpenSourceText(value.text(), lexerOptionsOf(vm));
  ScannedWord word = ocmp_ScanWord(lexer);
  const bool negative = word.text == "-";
  if (negative) word = ocmp_ScanWord(lexer);
  std::string_view digits = word.text;
  // Without dot syntax the lexer reads a point as a letter, so "3.5" is one word; the point still ends the number
  // that a string holds, and what follows it is the rest of the text.
  if (!vm.dotSyntax() && word.digits > 0 && isDigit(digits.front())) digits = digits.substr(0, digits.find('.'));
  if (!std::ranges::all_of(digits, isDigit)) return std::nullopt;

  // The magnitude is read unsigned, so that the most negative integer, one more than the most positive, is read too;
  // a number beyond the range stops at its end.
  uint64_t magnitude = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  const uint64_t largest = uint64_t{INT64_MAX} + (negative ? 1 : 0);
  if (parsed.ec == std::errc::result_out_of_range || magnitude > largest) magnitude = largest;
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

}  // namespace ruvi
