/*
 * Carries out the binary operators of the byte code on two script values. zvq_Operate first
 * handles the string operators, then hands the work to an object if either operand is one, and
 * otherwise goes on to arithmetic, remainder, logic or comparison. Operands that do not fit mostly
 * give 0 rather than an error; division by zero and overlong strings do raise one. Negation and
 * the substring search are offered separately, and the former leads back into zvq_Operate for
 * integers and objects.
 */
#include "script/core/operators.h"

#include <algorithm>

#include "platform/text/text.h"
#include "script/core/conversions.h"
#include "script/core/vm_context.h"

namespace ruvi {
namespace {

using enum Opcode;

// Needs only `<` and gives exactly -1, 0 or 1. For 2 and 5 it is 0 - 1 = -1.
template <class T>
int threeWay(const T& a, const T& b) {
  return (b < a) - (a < b);
}

// Stands for a value where nothing better orders it.
int64_t orderingWord(const ScriptValue& value) {
  // Counted values are ordered by their serial number, the others by their integer content.
  return value.isCounted() ? static_cast<int64_t>(value.counted()->serial()) : value.integer();
}

bool sameLetter(char a, char b) { return txt_ToLowerAscii(a) == txt_ToLowerAscii(b); }

// An object that orders itself only three ways, as a colour, is ordered by that for <, <=, > and >=, as a list of
// them is sorted.
ScriptValue orderedThreeWays(VmContext& vm, ValueObject& object, Opcode op, const ScriptValue& left,
                             const ScriptValue& right) {
  const auto order = object.applyOperator(vm, Compare, left, right);
  // Without a usable order all four comparisons answer 0, so neither < nor >= holds.
  if (!order || !order->isInteger() || vm.failed()) return 0;
  const int64_t sign = order->integer();
  return op == Lt ? sign < 0 : op == LtEq ? sign <= 0 : op == Gt ? sign > 0 : sign >= 0;
}

// The object's own answer comes first, and the fallbacks below apply only when it has none. The
// guard bounds the depth, since an object may apply operators to its elements in turn.
ScriptValue zvq_ObjectOperator(VmContext& vm, ValueObject& object, Opcode op, const ScriptValue& left,
                               const ScriptValue& right) {
  const NestingGuard nesting(vm);
  if (!nesting) return 0;
  if (auto answer = object.applyOperator(vm, op, left, right)) return *std::move(answer);
  // No answer together with a failure means that the operator went wrong, not that it is
  // unsupported, so no fallback is tried.
  if (vm.failed()) return 0;
  switch (op) {
    // An object that defines only = gets <> as its opposite; one that defines neither is compared
    // by identity.
    case NtEq: return !object.applyOperator(vm, Eq, left, right).value_or(left.identical(right)).isTruthy();
    case Eq: return left.identical(right);
    case Compare:
    case Compare2:
      return threeWay(std::pair(right.storedTag(), orderingWord(right)),
                      std::pair(left.storedTag(), orderingWord(left)));
    case Lt:
    case LtEq:
    case Gt:
    case GtEq: return orderedThreeWays(vm, object, op, left, right);
    default: return 0;
  }
}

ScriptValue divideByZero(VmContext& vm) {
  zvq_RaiseError(vm, ScriptError::DivideByZero);
  return 0;
}

ScriptValue arithmetic(VmContext& vm, Opcode op, const ScriptValue& left, const ScriptValue& right) {
  // VOID and None count as whole numbers, so adding VOID to an integer stays in integers.
  const auto isWhole = [](const ScriptValue& value) { return value.isInteger() || value.isVoid() || value.isNone(); };
  if (isWhole(left) && isWhole(right)) {
    // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined. Division
    // takes the signed values instead, because an unsigned quotient would be wrong for negative
    // numbers.
    const auto a = static_cast<uint64_t>(left.integer()), b = static_cast<uint64_t>(right.integer());
    if (op == Div) return b == 0 ? divideByZero(vm) : integerQuotient(left.integer(), right.integer());
    return op == Mul ? a * b : op == Add ? a + b : a - b;
  }
  const auto asFloat = [&](const ScriptValue& value) {
    return isWhole(value) ? std::optional<double>(value.integer()) : val_ToFloatIfNumeric(value);
  };
  const auto a = asFloat(left), b = asFloat(right);
  // Text that is not a number makes the result 0 without an error. A numeric string does count:
  // "2" + 1 is worked out as 2.0 + 1.0 and gives the float 3.0.
  if (!a || !b) return 0;
  if (op == Div) return *b == 0 ? divideByZero(vm) : *a / *b;
  return op == Mul ? *a * *b : op == Add ? *a + *b : *a - *b;
}

ScriptValue remainder(VmContext& vm, const ScriptValue& left, const ScriptValue& right) {
  const auto a = val_ToInteger(vm, left), b = val_ToInteger(vm, right);
  // Both operands are made integers first, so floats lose their fraction. Strings do not convert
  // here, not even "7", and the result is then 0.
  return a && b ? integerRemainder(*a, *b) : 0;
}

ScriptValue join(VmContext& vm, const ScriptValue& left, std::string_view separator, const ScriptValue& right) {
  ScriptValue head = val_ToStringValue(vm, left);
  // This string must outlive `tail`, which is a view of it when the right operand is not a string.
  const std::string converted = right.isString() ? std::string() : val_ToString(vm, right);
  const std::string_view tail = right.isString() ? right.text() : converted;
  // The separator is not counted, but >= leaves room for it: head and tail together reach at most
  // the limit less one, and the single space brings them to the limit.
  if (head.text().size() + tail.size() >= kMaxStringLength) {
    zvq_RaiseError(vm, ScriptError::OutOfMemory);
    return kVoid;
  }
  if (!separator.empty()) head = head.joined(separator);
  return head.joined(tail);
}

int answerFromOrder(Opcode op, int order) {
  switch (op) {
    case Lt: return order < 0;
    case LtEq: return order <= 0;
    case NtEq: return order != 0;
    case Eq: return order == 0;
    case Gt: return order > 0;
    case GtEq: return order >= 0;
    // Compare and Compare2 want the order itself, not a yes or no.
    default: return order;
  }
}

// The order of the tests matters. Two strings are compared as text before numbers are tried, so
// "10" < "9" holds, while "10" < 9 is decided on numbers and does not.
int compareValues(VmContext& vm, Opcode op, const ScriptValue& left, const ScriptValue& right) {
  const bool equality = op == Eq || op == NtEq;
  const bool ranking = op == Compare || op == Compare2;
  if (left.isInteger() && right.isInteger()) return answerFromOrder(op, threeWay(left.integer(), right.integer()));
  if (left.isString() && right.isString()) {
    // Equality ignores ASCII case, but the ordering below does not: "abc" = "ABC" holds, and so
    // does "abc" > "ABC". Comparing with `op == Eq` turns the answer round for <>.
    if (equality) return txt_EqualNoCaseAscii(left.text(), right.text()) == (op == Eq);
    return answerFromOrder(op, threeWay(left.text().compare(right.text()), 0));
  }
  if (const auto a = val_ToFloatIfNumeric(left), b = val_ToFloatIfNumeric(right); a && b) {
    if (!ranking) return floatsCompare(op, *a, *b);
    // Equality is settled by floatsCompare first, so that a ranking gives 0 exactly where = would
    // hold.
    return floatsCompare(Eq, *a, *b) ? 0 : threeWay(*a, *b);
  }
  if (ranking) return threeWay(orderingWord(left), orderingWord(right));
  // Values of different kinds are ordered by their text, so #abc < "abd" compares abc with abd.
  if (!equality) return answerFromOrder(op, val_ToString(vm, left).compare(val_ToString(vm, right)));
  // VOID equals any value that is not truthy; without VOID the two values must be identical.
  const bool equal = left.isVoid() || right.isVoid() ? !left.isTruthy() && !right.isTruthy() : left.identical(right);
  return equal == (op == Eq);
}

bool startsWith(const ScriptValue& text, const ScriptValue& start) {
  return text.isString() && start.isString() && txt_StartsNoCaseAscii(text.text(), start.text());
}

}  // namespace

ScriptValue zvq_Operate(VmContext& vm, Opcode op, const ScriptValue& left, const ScriptValue& right) {
  switch (op) {
    // The string operators come before the test for objects, so an object is joined by its text
    // and is not asked about the operator.
    case JoinStr: return join(vm, left, "", right);
    case JoinPadStr: return join(vm, left, " ", right);
    case ContainsStr: return val_StringOffset(right, left) >= 0;
    case StartsStr: return startsWith(left, right);
    default: break;
  }
  // Relies on Mul, Add, Sub and Div being consecutive in the Opcode enum.
  const bool isArithmetic = op >= Mul && op <= Div;
  if (left.isObject() || right.isObject()) {
    // With two objects, the left one decides arithmetic and the right one everything else. With
    // one, that object decides, whichever side it is on.
    const bool leftDecides = isArithmetic ? left.isObject() : !right.isObject();
    return zvq_ObjectOperator(vm, *(leftDecides ? left : right).object(), op, left, right);
  }
  if (isArithmetic) return arithmetic(vm, op, left, right);
  switch (op) {
    case Mod: return remainder(vm, left, right);
    case And: return left.isTruthy() && right.isTruthy();
    case Or: return left.isTruthy() || right.isTruthy();
    default: return compareValues(vm, op, left, right);
  }
}

ScriptValue zvq_Negate(VmContext& vm, const ScriptValue& value) {
  // An integer goes through the wrapping subtraction 0 - value, and an object decides for itself
  // how it is subtracted from 0. Of the rest, the numeric string "5" gives -5.0, and what is no
  // number gives 0.
  if (value.isInteger() || value.isObject()) return zvq_Operate(vm, Sub, 0, value);
  const auto number = val_ToFloatIfNumeric(value);
  return number ? ScriptValue(-*number) : ScriptValue(0);
}

int64_t val_StringOffset(const ScriptValue& needle, const ScriptValue& haystack) {
  if (!needle.isString() || !haystack.isString()) return -1;
  const std::string_view text = haystack.text();
  const auto found = std::ranges::search(text, needle.text(), sameLetter);
  // An empty match means failure only for a needle with text. An empty needle is found at the
  // start and gives 0, so every string contains it.
  if (found.empty() && !needle.text().empty()) return -1;
  // The offset counts the characters before the match, which can be fewer than the bytes.
  return txt_CountChars({text.begin(), found.begin()});
}

}  // namespace ruvi
