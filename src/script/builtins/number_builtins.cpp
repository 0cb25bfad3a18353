// Arithmetic, conversions to numbers, and chance.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/system/random.h"
#include "script/builtins/language_builtins.h"
#include "script/core/conversions.h"
#include "script/core/operators.h"

namespace ruvi {
namespace {

ScriptValue absolute(ScriptCall& call) {
  const ScriptValue& value = call[1];
  if (value.isFloat()) return std::fabs(value.floating());
  if (!value.isInteger()) return 0;
  return value.integer() < 0 ? wrappingNegate(value.integer()) : value.integer();
}

ScriptValue squareRoot(ScriptCall& call) {
  const auto number = val_ToFloatIfNumeric(call[1]);
  if (!number) return call.fail(ScriptError::NumberExpected, call[1]);
  const double root = std::sqrt(*number);
  return call[1].isInteger() && !std::isnan(root) ? ScriptValue(std::llround(root)) : ScriptValue(root);
}

ScriptValue arcTangent(ScriptCall& call) {
  if (call.count() != 1 && call.count() != 2) return call.fail(ScriptError::WrongArgumentCount);
  const double first = call.number(1);
  return call.count() == 1 ? std::atan(first) : std::atan2(first, call.number(2));
}

ScriptValue power(ScriptCall& call) {
  const double base = call.number(1);
  return std::pow(base, call.number(2));
}

ScriptValue toInteger(ScriptCall& call) {
  if (const ValueObject* object = call[1].object()) return object->toInteger(call.vm).value_or(0);
  const auto integer = val_ToIntegerValue(call.vm, call[1]);
  return integer ? ScriptValue(*integer) : kVoid;
}

ScriptValue toFloat(ScriptCall& call) {
  const auto number = val_ToFloatIfNumeric(call[1]);
  return number ? ScriptValue(*number) : call[1];
}

ScriptValue randomInteger(ScriptCall& call) {
  const int64_t first = call.integer(1);
  const int64_t second = call.integerOr(2, first);
  if (call.failed()) return {};
  const auto low = static_cast<uint64_t>(second > first ? first : 1);
  const auto high = static_cast<uint64_t>(std::max(first, second));
  return low + num_Random(static_cast<int64_t>(high - low + 1));
}

// The subcode is the outcome of the comparison that lets the best so far stay.
ScriptValue bi_MinMax(ScriptCall& call) {
  if (call.count() == 0) return 0;
  const ScriptValue* best = &call[1];
  for (const ScriptValue& candidate : call.arguments(2)) {
    if (!zvq_Operate(call.vm, Opcode::Compare, *best, candidate).identical(call.subcode)) best = &candidate;
  }
  return *best;
}

constexpr BuiltinRecord kBuiltins[] = {
    {sym::abs, absolute, "x1"},
    {sym::sqrt, squareRoot, "x1"},
    {sym::sin, [](ScriptCall& call) -> ScriptValue { return std::sin(call.number(1)); }, "x1"},
    {sym::cos, [](ScriptCall& call) -> ScriptValue { return std::cos(call.number(1)); }, "x1"},
    {sym::tan, [](ScriptCall& call) -> ScriptValue { return std::tan(call.number(1)); }, "x1"},
    {sym::exp, [](ScriptCall& call) -> ScriptValue { return std::exp(call.number(1)); }, "x1"},
    {sym::log, [](ScriptCall& call) -> ScriptValue { return std::log(call.number(1)); }, "x1"},
    {sym::atan, arcTangent, "x"},
    {sym::power, power, "x2"},
    {sym::pi, [](ScriptCall&) -> ScriptValue { return std::numbers::pi; }, "x0"},
    {sym::maxinteger, [](ScriptCall&) -> ScriptValue { return std::numeric_limits<int32_t>::max(); }, "d0"},
    {sym::integer, toInteger, "x1"},
    {sym::float_, toFloat, "x1"},
    {sym::random, randomInteger, "x"},
    {sym::min, bi_MinMax, "x", -1},
    {sym::max, bi_MinMax, "x", 1},
    {sym::bitAnd, [](ScriptCall& call) -> ScriptValue { return call.integer(1) & call.integer(2); }, "d2dd"},
    {sym::bitOr, [](ScriptCall& call) -> ScriptValue { return call.integer(1) | call.integer(2); }, "d2dd"},
    {sym::bitXor, [](ScriptCall& call) -> ScriptValue { return call.integer(1) ^ call.integer(2); }, "d2dd"},
    {sym::bitNot, [](ScriptCall& call) -> ScriptValue { return ~call.integer(1); }, "d1d"},
};

}  // namespace

void registerNumberBuiltins(VmGlobals& globals) { bi_Register(globals, kBuiltins); }

}  // namespace ruvi
