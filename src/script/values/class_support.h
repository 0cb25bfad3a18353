// What the value classes share in reading arguments, answering operators and writing their text.
#pragma once

#include <optional>
#include <string>

#include "platform/resources/resources.h"
#include "script/core/opcodes.h"
#include "script/core/vocabulary.h"
#include "script/trace/format_out.h"

namespace ruvi {

// Argument `n` as a position from 1 to `size`, answered as an index from 0; otherwise a script error.
std::optional<size_t> indexArgument(ScriptCall& call, int n, size_t size);
// The value as an integer within a range; otherwise a script error.
std::optional<int64_t> integerInRange(VmContext& vm, const ScriptValue& value, int64_t lowest, int64_t highest);

// Ends handleMessage with what a method gave, unless the method declined.
inline bool answerUnlessDeclined(ScriptCall& call, ScriptValue result) {
  return !std::exchange(call.declined, false) && call.answer(std::move(result));
}

// Empty when the class leaves the operator to the default rules.
using OperatorResult = std::optional<ScriptValue>;

// The six relations and the two three-way comparisons, and what each answers for an order of -1, 0 or 1.
bool isComparison(Opcode op);
ScriptValue comparisonResult(Opcode op, int order);
// Operands that have nothing in common are unequal; no other operator is handled for them.
OperatorResult unrelatedResult(Opcode op);
ScriptValue divisionByZero(VmContext& vm);

// The rules of movies whose `scriptExecutionStyle` is 9 or below differ in details.
bool hasCurrentExecutionStyle(VmContext& vm);

template <typename... Arguments>
void appendFormatted(VmContext& vm, std::string& out, std::string_view format, const Arguments&... arguments) {
  const TextSink append = [&out](std::string_view piece) {
    out += piece;
    return true;
  };
  zvq_FormatOut(vm, append, format, arguments...);
}

template <typename... Arguments>
void appendResourceText(VmContext& vm, std::string& out, int format, const Arguments&... arguments) {
  appendFormatted(vm, out, res_GetString(format), arguments...);
}

}  // namespace ruvi
