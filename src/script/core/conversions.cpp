/*
 * Turns script values into integers, floats, symbols and text. The plain conversions return
 * nothing when a value does not convert, and the OrError forms wrap them and set a script error as
 * well. Text comes in two forms: val_ToString gives bare strings and symbol names, while
 * val_WriteText gives the literal form with quotes and `#`. Objects are asked for their own
 * answer, and their text is written under a nesting guard that stops lists which contain
 * themselves.
 */
#include "script/core/conversions.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "platform/resources/resources.h"
#include "platform/text/text.h"
#include "script/core/vm_context.h"

namespace ruvi {
namespace {

constexpr int kNoneText = 2201;
constexpr int kVoidText = 2202;

// Passes a successful result through untouched; only an empty one sets the error, with the
// original value attached.
template <class T>
std::optional<T> orError(VmContext& vm, std::optional<T> converted, ScriptError error, const ScriptValue& value) {
  if (!converted) zvq_SetError(vm, error, value);
  return converted;
}

// An object's writeText may come back here for its elements, so the guard counts the depth and
// ends the recursion of a list that holds itself.
bool writeObjectText(VmContext& vm, const ScriptValue& value, std::string& out) {
  const NestingGuard nesting(vm);
  if (!nesting) return false;
  // An error that is being reported, with this value in it, must not cut the text short.
  const RunState before = std::exchange(vm.runState, RunState::Running);
  value.object()->writeText(vm, out);
  // The length is that of all the text so far, including what enclosing objects have already
  // written to the same string.
  if (!vm.failed() && out.size() > kMaxStringLength) zvq_RaiseError(vm, ScriptError::OutOfMemory);
  if (vm.failed()) return false;
  // Only success puts the earlier state back. After a failure the new state stays, so that the
  // enclosing writers stop too.
  vm.runState = before;
  return true;
}

}  // namespace

std::optional<int64_t> convertToInteger(VmContext& vm, const ScriptValue& value) {
  switch (value.tag()) {
    case ValueTag::Void: return 0;
    case ValueTag::Integer: return value.integer();
    // With dot syntax 2.7 becomes 3, without it 2.
    case ValueTag::Float: return vm.dotSyntax() ? roundToInt32(value.floating()) : truncateToInt32(value.floating());
    case ValueTag::Object: return value.object()->toInteger(vm);
    // Strings and symbols end here, even a string of digits.
    default: return std::nullopt;
  }
}

std::optional<double> val_ToFloat(VmContext& vm, const ScriptValue& value) {
  if (value.isFloat()) return value.floating();
  // An empty result stays empty, and VOID becomes 0.0 by way of the integer 0.
  return val_ToInteger(vm, value);
}

std::optional<Symbol> val_ToSymbol(VmContext& vm, const ScriptValue& value) {
  // kNoSymbol counts as a failed conversion, whether it comes from the value or from interning.
  const Symbol symbol = value.isSymbol() ? value.symbol() : value.isString() ? sym_Intern(vm, value.text()) : kNoSymbol;
  return symbol == kNoSymbol ? std::nullopt : std::optional(symbol);
}

std::optional<int64_t> val_ToIntegerOrError(VmContext& vm, const ScriptValue& value) {
  return orError(vm, val_ToInteger(vm, value), ScriptError::IntegerExpected, value);
}

std::optional<double> val_ToFloatOrError(VmContext& vm, const ScriptValue& value) {
  return orError(vm, val_ToFloat(vm, value), ScriptError::FloatExpected, value);
}

std::optional<Symbol> val_ToSymbolOrError(VmContext& vm, const ScriptValue& value) {
  return orError(vm, val_ToSymbol(vm, value), ScriptError::SymbolExpected, value);
}

bool val_CheckString(VmContext& vm, const ScriptValue& value) {
  if (!value.isString()) zvq_SetError(vm, ScriptError::StringExpected, value);
  return value.isString();
}

std::optional<double> parseNumericString(const ScriptValue& value) {
  // An empty string is refused before parsing, so it does not count as a number.
  return value.text().empty() ? std::nullopt : txt_ParseNumber(value.text());
}

Symbol val_IlkSymbol(VmContext& vm, const ScriptValue& value) {
  switch (value.tag()) {
    case ValueTag::String: return sym::string;
    case ValueTag::Object: return value.object()->ilk(vm);
    case ValueTag::Integer: return sym::integer;
    case ValueTag::Native: return sym::object;
    case ValueTag::Symbol: return sym::symbol;
    case ValueTag::Float: return sym::float_;
    // VOID and the None tag both answer #void.
    default: return sym::void_;
  }
}

std::string val_ToString(VmContext& vm, const ScriptValue& value) {
  switch (value.tag()) {
    case ValueTag::String: return std::string(value.text());
    case ValueTag::Void: return {};
    case ValueTag::Integer: return std::to_string(value.integer());
    case ValueTag::Symbol: return std::string(sym_GetName(value.symbol()));
    // Floats, objects and the remaining kinds have no barer form than their literal text. A string
    // or symbol must not get here, or it would gain quotes or a `#`.
    default: return val_LiteralText(vm, value);
  }
}

ScriptValue val_ToStringValue(VmContext& vm, const ScriptValue& value) {
  // A string is handed on as the value it is, without being rebuilt from its text.
  return value.isString() ? value : ScriptValue(val_ToString(vm, value));
}

std::string val_FormatFloat(VmContext& vm, double number) { return txt_FormatFloat(vm.globals.floatPrecision, number); }

// The string "ab" is written with its quotes and the symbol ab as #ab. Only the object case can
// return false, and `out` may then hold part of the text.
bool val_WriteText(VmContext& vm, const ScriptValue& value, std::string& out) {
  switch (value.tag()) {
    case ValueTag::None: out += res_GetString(kNoneText); break;
    case ValueTag::Void: out += res_GetString(kVoidText); break;
    case ValueTag::Integer: out += std::to_string(value.integer()); break;
    case ValueTag::Float: out += val_FormatFloat(vm, value.floating()); break;
    case ValueTag::String: out.append("\"").append(value.text()).append("\""); break;
    case ValueTag::Symbol: out.append("#").append(sym_GetName(value.symbol())); break;
    case ValueTag::Native: out += fmt::format("<object {}>", value.nativeWord()); break;
    case ValueTag::Object: return writeObjectText(vm, value, out);
  }
  return true;
}

std::string val_LiteralText(VmContext& vm, const ScriptValue& value) {
  std::string text;
  // The result is not passed on: after a script error the text is whatever was written up to then,
  // and the caller learns of the error from the vm.
  val_WriteText(vm, value, text);
  return text;
}

}  // namespace ruvi
