/*
 * Ranks two script values, by meaning or by stored form, and ListOrder picks which. The first
 * order tries integers, numbers, texts, tags and identity in turn, and asks the script operator
 * only when none of them settles it. Neither order keeps state between calls.
 */
#include "script/collections/compare.h"

#include <algorithm>
#include <string>

#include "script/core/conversions.h"
#include "script/core/operators.h"
#include "script/core/script_instance.h"

namespace ruvi {
namespace {

bool hasText(const ScriptValue& value) { return value.isNumber() || value.isString() || value.isSymbol(); }

double numberOf(const ScriptValue& value) {
  return value.isInteger() ? static_cast<int32_t>(value.integer()) : value.floating();
}

// A number's text is made in `scratch`.
std::string_view textOf(VmContext& vm, const ScriptValue& value, std::string& scratch) {
  if (value.isString()) return value.text();
  if (value.isSymbol()) return sym_GetName(value.symbol());
  return scratch = value.isInteger() ? std::to_string(value.integer()) : val_FormatFloat(vm, value.floating());
}

int compareAsText(VmContext& vm, const ScriptValue& a, const ScriptValue& b) {
  std::string first, second;
  return threeWay(textOf(vm, a, first).compare(textOf(vm, b, second)), 0);
}

// What stands for a value where nothing is converted. Never an address: runs must repeat.
int64_t wordOf(const ScriptValue& value) {
  return value.isCounted() ? static_cast<int64_t>(value.counted()->serial()) : value.integer();
}

// The shorter text comes first whatever it holds, so "z" ranks below "aa". Bytes compare as
// signed, which puts those from 0x80 up before ASCII, the reverse of compareAsText.
int compareRawText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return threeWay(a.size(), b.size());
  const auto [first, second] = std::ranges::mismatch(a, b);
  return first == a.end() ? 0 : threeWay<signed char>(*first, *second);
}

}  // namespace

// The pair decides the rule: 10 ranks above 9, yet below the string "9", because a number meeting
// a string is compared as text.
int val_CompareValues(VmContext& vm, const ScriptValue& a, const ScriptValue& b) {
  if (a.isInteger() && b.isInteger()) return threeWay(a.integer(), b.integer());
  if (a.isNumber() && b.isNumber()) return threeWay(numberOf(a), numberOf(b));
  if (hasText(a) && hasText(b)) return compareAsText(vm, a, b);
  if (a.tag() != b.tag()) return threeWay(a.storedTag(), b.storedTag());
  if (a.identical(b)) return 0;
  if (val_IsScriptOrInstance(a) && val_IsScriptOrInstance(b)) return threeWay(wordOf(a), wordOf(b));
  const ScriptValue order = zvq_Operate(vm, Opcode::Compare, a, b);
  // Only the low 16 bits of the operator's answer count, and an answer that is no integer ranks
  // the two as equal.
  return order.isInteger() ? threeWay<int16_t>(static_cast<int16_t>(order.integer()), 0) : 0;
}

int val_CompareRaw(VmContext&, const ScriptValue& a, const ScriptValue& b) {
  if (a.isString() && b.isString()) return compareRawText(a.text(), b.text());
  if (a.isFloat() && b.isFloat()) return threeWay(a.floating(), b.floating());
  // Unsigned subtraction wraps where a signed one could overflow; the sign of the low 32 bits then
  // decides.
  if (a.tag() != b.tag()) return threeWay(static_cast<int32_t>(uint64_t(wordOf(a)) - uint64_t(wordOf(b))), 0);
  return threeWay(wordOf(a), wordOf(b));
}

}  // namespace ruvi
