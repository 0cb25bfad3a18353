// The meaning of the language's operators for every kind of operand.
#pragma once

#include "interfaces/script_value.h"
#include "script/core/opcodes.h"

namespace ruvi {

// Applies a two-operand opcode: arithmetic, joining, comparison (Compare gives -1, 0 or 1), and, or, contains, starts.
ScriptValue zvq_Operate(VmContext& vm, Opcode op, const ScriptValue& left, const ScriptValue& right);
ScriptValue zvq_Negate(VmContext& vm, const ScriptValue& value);

// The character position of the needle, ignoring case; -1 when it is absent or either value is no string.
int64_t val_StringOffset(const ScriptValue& needle, const ScriptValue& haystack);

// Integer division and remainder, without the overflow of the smallest integer by -1.
constexpr int64_t wrappingNegate(int64_t n) { return static_cast<int64_t>(0 - static_cast<uint64_t>(n)); }
constexpr int64_t integerQuotient(int64_t a, int64_t b) { return b == -1 ? wrappingNegate(a) : a / b; }
constexpr int64_t integerRemainder(int64_t a, int64_t b) { return b == 0 || b == -1 ? 0 : a % b; }

// Floats this close are equal.
inline constexpr double kFloatEpsilon = 1e-13;

constexpr bool floatsCompare(Opcode op, double a, double b) {
  const bool equal = a == b || (a - b < kFloatEpsilon && b - a < kFloatEpsilon);
  switch (op) {
    case Opcode::Lt: return a < b;
    case Opcode::LtEq: return a <= b;
    case Opcode::Gt: return a > b;
    case Opcode::GtEq: return a >= b;
    case Opcode::Eq: return equal;
    default: return !equal;
  }
}

}  // namespace ruvi
