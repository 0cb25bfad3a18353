// Conversions between the kinds of script values, and their text forms.
#pragma once

#include <optional>
#include <string>

#include "interfaces/script_value.h"
#include "platform/base/saturating.h"

namespace ruvi {

// VOID is 0, floats round (old movies truncate), objects give their integer form; strings do not convert.
std::optional<int64_t> convertToInteger(VmContext& vm, const ScriptValue& value);
inline std::optional<int64_t> val_ToInteger(VmContext& vm, const ScriptValue& value) {
  if (value.isInteger()) return value.integer();
  return convertToInteger(vm, value);
}
std::optional<double> val_ToFloat(VmContext& vm, const ScriptValue& value);
std::optional<Symbol> val_ToSymbol(VmContext& vm, const ScriptValue& value);  // strings are interned

// The same, raising "integer expected" and its like.
std::optional<int64_t> val_ToIntegerOrError(VmContext& vm, const ScriptValue& value);
std::optional<double> val_ToFloatOrError(VmContext& vm, const ScriptValue& value);
std::optional<Symbol> val_ToSymbolOrError(VmContext& vm, const ScriptValue& value);
bool val_CheckString(VmContext& vm, const ScriptValue& value);

// Integers, rounded floats, and strings whose first word is a run of digits.
std::optional<int64_t> val_ToIntegerValue(VmContext& vm, const ScriptValue& value);
// Integers, floats, and strings that are wholly a number.
std::optional<double> parseNumericString(const ScriptValue& value);
inline std::optional<double> val_ToFloatIfNumeric(const ScriptValue& value) {
  if (value.isNumber()) return value.number();
  return parseNumericString(value);
}

Symbol val_IlkSymbol(VmContext& vm, const ScriptValue& value);

// The value as a string: VOID is empty, a symbol its name, an object its literal text.
ScriptValue val_ToStringValue(VmContext& vm, const ScriptValue& value);
std::string val_ToString(VmContext& vm, const ScriptValue& value);
std::string val_FormatFloat(VmContext& vm, double number);

// Appends the literal text, as `put` shows it. False after a script error (a list that holds itself): stop writing.
bool val_WriteText(VmContext& vm, const ScriptValue& value, std::string& out);
std::string val_LiteralText(VmContext& vm, const ScriptValue& value);

// No script makes a longer string: it gets "out of memory" instead.
inline constexpr size_t kMaxStringLength = size_t{1} << 30;

}  // namespace ruvi
