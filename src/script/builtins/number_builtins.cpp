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

// An integer stays an integer and a float a float. The lowest integer has no positive counterpart,
// so a plain minus would overflow, which is undefined; hence wrappingNegate.
ScriptValue absoluteOf(const ScriptValue& value) {
  if (value.isFloat()) return std::fabs(value.floating());
  return value.integer() < 0 ? wrappingNegate(value.integer()) : value.integer();
}

// Anything that is not a number gives 0, not an error.
ScriptValue absolute(ScriptCall& call) { return call[1].isNumber() ? absoluteOf(call[1]) : 0; }

// An integer gets a rounded integer root: 10 gives 3 and 8, whose root is about 2.83, also gives
// 3, while 10.0 gives about 3.162. The root of a negative number is NaN, which llround cannot
// convert to a meaningful integer, so it stays a float.
ScriptValue rootOf(const ScriptValue& value, double number) {
  const double root = std::sqrt(number);
  return value.isInteger() && !std::isnan(root) ? ScriptValue(std::llround(root)) : ScriptValue(root);
}

ScriptValue squareRoot(ScriptCall& call) {
  const auto number = val_ToFloatIfNumeric(call[1]);
  if (!number) return call.fail(ScriptError::NumberExpected, call[1]);
  // The original argument, not the converted number, decides on rounding, so a value that merely
  // converts to a number gets a float root.
  return rootOf(call[1], *number);
}

ScriptValue toFloat(ScriptCall& call) {
  const auto number = val_ToFloatIfNumeric(call[1]);
  // A value that does not convert comes back unchanged and raises no error.
  return number ? ScriptValue(*number) : call[1];
}

// The quick forms take numbers, and integers for the bit operations, and leave everything else to the functions.
template <ScriptValue (*answer)(const ScriptValue&)>
bool ofNumber(const ScriptValue* arguments, int count, ScriptValue& result) {
  if (count != 1 || !arguments[0].isNumber()) return false;
  result = answer(arguments[0]);
  return true;
}

template <double (*answer)(double)>
ScriptValue mathFunction(ScriptCall& call) {
  return answer(call.number(1));
}

// Instantiated with the same function as mathFunction, so the quick form and the ordinary one
// agree on every number.
template <double (*answer)(double)>
ScriptValue mathOf(const ScriptValue& value) {
  return answer(value.number());
}

template <int64_t (*answer)(int64_t, int64_t)>
ScriptValue bitFunction(ScriptCall& call) {
  return answer(call.integer(1), call.integer(2));
}

template <int64_t (*answer)(int64_t, int64_t)>
bool bitsOf(const ScriptValue* arguments, int count, ScriptValue& result) {
  // Floats are declined too, since only the ordinary form converts its arguments. For the integers
  // 6 and 3, bitsAnd gives 2, bitsOr 7 and bitsXor 5.
  if (count != 2 || !arguments[0].isInteger() || !arguments[1].isInteger()) return false;
  result = answer(arguments[0].integer(), arguments[1].integer());
  return true;
}

// Wrappers with one signature each, to serve as template arguments; the std functions are
// overloaded, and the standard does not promise that their addresses can be taken.
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }
double exponential(double x) { return std::exp(x); }
double logarithm(double x) { return std::log(x); }
int64_t bitsAnd(int64_t a, int64_t b) { return a & b; }
int64_t bitsOr(int64_t a, int64_t b) { return a | b; }
int64_t bitsXor(int64_t a, int64_t b) { return a ^ b; }
ScriptValue rootOfNumber(const ScriptValue& value) { return rootOf(value, value.number()); }
ScriptValue floatOf(const ScriptValue& value) { return value.number(); }

ScriptValue arcTangent(ScriptCall& call) {
  if (call.count() != 1 && call.count() != 2) return call.fail(ScriptError::WrongArgumentCount);
  const double first = call.number(1);
  // With two arguments the signs pick the quadrant: atan(1, -1) is about 2.356, whereas atan(-1)
  // is about -0.785.
  return call.count() == 1 ? std::atan(first) : std::atan2(first, call.number(2));
}

ScriptValue power(ScriptCall& call) {
  // Read in its own statement, because C++ leaves the order of evaluating function arguments open
  // and the first argument should be converted first.
  const double base = call.number(1);
  return std::pow(base, call.number(2));
}

// An object is asked for its own conversion and counts as 0 when it has none; any other value that
// does not convert gives VOID.
ScriptValue toInteger(ScriptCall& call) {
  if (const ValueObject* object = call[1].object()) return object->toInteger(call.vm).value_or(0);
  const auto integer = val_ToIntegerValue(call.vm, call[1]);
  return integer ? ScriptValue(*integer) : kVoid;
}

ScriptValue randomInteger(ScriptCall& call) {
  const int64_t first = call.integer(1);
  // A missing second argument repeats the first, which makes second > first false and selects a
  // range from 1. So random(6) covers 1 to 6, random(3, 8) has low 3 and a span of 6, and
  // random(8, 3) runs from 1 to 8.
  const int64_t second = call.integerOr(2, first);
  if (call.failed()) return {};
  // Unsigned, because the distance between far apart bounds can exceed the signed range, where
  // overflow would be undefined.
  const auto low = static_cast<uint64_t>(second > first ? first : 1);
  const auto high = static_cast<uint64_t>(std::max(first, second));
  return low + num_Random(static_cast<int64_t>(high - low + 1));
}

// The subcode is the outcome of the comparison that lets the best so far stay.
ScriptValue bi_MinMax(ScriptCall& call) {
  if (call.count() == 0) return 0;
  const ScriptValue* best = &call[1];
  for (const ScriptValue& candidate : call.arguments(2)) {
    // For min the subcode is -1: with 4, 7, 2 the comparison of 4 and 7 gives -1 and 4 stays, then
    // 4 and 2 gives 1 and 2 takes over. Any other outcome than the subcode replaces the best, so
    // of equal values the last is returned.
    if (!zvq_Operate(call.vm, Opcode::Compare, *best, candidate).identical(call.subcode)) best = &candidate;
  }
  return *best;
}

// The last entry of a row, where present, is the quick form of the function named before it; the
// two must give the same answer for arguments that both accept. The number before it is the
// subcode, which bi_MinMax reads.
constexpr BuiltinRecord kBuiltins[] = {
    {sym::abs, absolute, "x1", 0, ofNumber<absoluteOf>},
    {sym::sqrt, squareRoot, "x1", 0, ofNumber<rootOfNumber>},
    {sym::sin, mathFunction<sine>, "x1", 0, ofNumber<mathOf<sine>>},
    {sym::cos, mathFunction<cosine>, "x1", 0, ofNumber<mathOf<cosine>>},
    {sym::tan, mathFunction<tangent>, "x1", 0, ofNumber<mathOf<tangent>>},
    {sym::exp, mathFunction<exponential>, "x1", 0, ofNumber<mathOf<exponential>>},
    {sym::log, mathFunction<logarithm>, "x1", 0, ofNumber<mathOf<logarithm>>},
    {sym::atan, arcTangent, "x"},
    {sym::power, power, "x2"},
    {sym::pi, [](ScriptCall&) -> ScriptValue { return std::numbers::pi; }, "x0"},
    {sym::maxinteger, [](ScriptCall&) -> ScriptValue { return std::numeric_limits<int32_t>::max(); }, "d0"},
    {sym::integer, toInteger, "x1"},
    {sym::float_, toFloat, "x1", 0, ofNumber<floatOf>},
    {sym::random, randomInteger, "x"},
    {sym::min, bi_MinMax, "x", -1},
    {sym::max, bi_MinMax, "x", 1},
    {sym::bitAnd, bitFunction<bitsAnd>, "d2dd", 0, bitsOf<bitsAnd>},
    {sym::bitOr, bitFunction<bitsOr>, "d2dd", 0, bitsOf<bitsOr>},
    {sym::bitXor, bitFunction<bitsXor>, "d2dd", 0, bitsOf<bitsXor>},
    {sym::bitNot, [](ScriptCall& call) -> ScriptValue { return ~call.integer(1); }, "d1d"},
};

}  // namespace

void registerNumberBuiltins(VmGlobals& globals) { bi_Register(globals, kBuiltins); }

}  // namespace ruvi
