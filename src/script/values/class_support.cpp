/*
 * Helpers shared by the value classes for checking arguments, answering operators and telling old
 * movies from new. An argument out of range sets a script error and gives an empty optional, so
 * callers only have to stop.
 */
#include "script/values/class_support.h"

#include "script/values/upcalls.h"

namespace ruvi {

std::optional<size_t> indexArgument(ScriptCall& call, int n, size_t size) {
  const int64_t position = call.integer(n);
  if (call.failed()) return std::nullopt;
  // Position 3 of size 3 gives index 2; 0 and 4 fail, and so does every position when the size is
  // 0.
  if (position >= 1 && static_cast<size_t>(position) <= size) return position - 1;
  call.fail(ScriptError::IndexOutOfRange, position);
  return std::nullopt;
}

std::optional<int64_t> integerInRange(VmContext& vm, const ScriptValue& value, int64_t lowest, int64_t highest) {
  const auto number = val_ToIntegerOrError(vm, value);
  // An empty number is passed on without setting an error here.
  if (!number || (*number >= lowest && *number <= highest)) return number;
  zvq_SetError(vm, ScriptError::ValueNotAllowed, value);
  return std::nullopt;
}

bool isComparison(Opcode op) {
  return (op >= Opcode::Lt && op <= Opcode::GtEq) || op == Opcode::Compare || op == Opcode::Compare2;
}

ScriptValue comparisonResult(Opcode op, int order) {
  switch (op) {
    case Opcode::Lt: return order < 0;
    case Opcode::LtEq: return order <= 0;
    case Opcode::NtEq: return order != 0;
    case Opcode::Eq: return order == 0;
    case Opcode::Gt: return order > 0;
    case Opcode::GtEq: return order >= 0;
    default: return order;
  }
}

OperatorResult unrelatedResult(Opcode op) {
  // Order 1 stands for unequal: Eq gives false and NtEq true.
  return op == Opcode::Eq || op == Opcode::NtEq ? OperatorResult(comparisonResult(op, 1)) : std::nullopt;
}

ScriptValue divisionByZero(VmContext& vm) {
  zvq_RaiseError(vm, ScriptError::DivideByZero);
  return {};
}

bool hasCurrentExecutionStyle(VmContext& vm) {
  constexpr int kLastOldStyle = 9;
  return plr_ScriptExecutionStyle(vm) > kLastOldStyle;
}

}  // namespace ruvi
