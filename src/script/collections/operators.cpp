/*
 * Applies an operator to a list or property list by pairing its items, by position, with those of
 * the other operand, or with that whole operand when it is no collection of the same sort. Both
 * entry points guard against endless nesting, then line the sides up with pairUp. Comparisons
 * mostly go through fold to one answer, while other operators gather the item results into a new
 * collection.
 */
#include "script/collections/operators.h"

#include <algorithm>

#include "script/core/operators.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

size_t countOf(const ListObject& list) { return list.elements.size(); }
size_t countOf(const PropListObject& list) { return list.pairs.size(); }
const ScriptValue& valueAt(const ListObject& list, size_t index) { return list.elements[index]; }
const ScriptValue& valueAt(const PropListObject& list, size_t index) { return list.pairs[index].value; }

// Keeps the operands in their written order, which matters for 10 - [1, 2]: the receiver is on the
// right, yet each step must take the item from 10.
struct Operands {
  VmContext& vm;
  const ScriptValue& left;
  const ScriptValue& right;
  bool receiverIsLeft;

  const ScriptValue& other() const { return receiverIsLeft ? right : left; }
};

// Two operands lined up by position. A side without a collection is a scalar, which meets every element.
template <typename Collection>
struct Pairing {
  const Operands& operands;
  const Collection* left;
  const Collection* right;

  bool hasScalar() const { return !left || !right; }
  // The shorter side sets the count, and a scalar stands as SIZE_MAX: 3 items against 2 give 2,
  // and 3 against a scalar give 3. The receiver is on one side, so SIZE_MAX itself never comes
  // out.
  size_t count() const { return std::min(left ? countOf(*left) : SIZE_MAX, right ? countOf(*right) : SIZE_MAX); }
  int lengthOrder() const { return hasScalar() ? 0 : threeWay(countOf(*left), countOf(*right)); }

  ScriptValue apply(Opcode op, size_t index) const {
    return zvq_Operate(operands.vm, op, left ? valueAt(*left, index) : operands.left,
                       right ? valueAt(*right, index) : operands.right);
  }
};

// `other` is the operand that is not the receiver, when it is a collection of the same sort.
template <typename Collection>
Pairing<Collection> pairUp(const Operands& operands, const Collection& receiver, const Collection* other) {
  if (operands.receiverIsLeft) return {operands, &receiver, other};
  return {operands, other, &receiver};
}

// Lengths decide before elements do, and a collection never equals a scalar.
template <typename Collection>
ScriptValue fold(const Pairing<Collection>& pairing, Opcode op, int emptyAgainstScalar) {
  if (pairing.hasScalar() && (op == Opcode::Eq || op == Opcode::NtEq)) return comparisonResult(op, 1);
  if (pairing.hasScalar() && pairing.count() == 0) return comparisonResult(op, emptyAgainstScalar);

  const Opcode elementOp = op == Opcode::Compare2 ? op : Opcode::Compare;
  // The first nonzero result decides: [1, 5] against [1, 7] passes over the equal first items and
  // is settled by 5 against 7. An item result that is no integer counts as equal.
  int order = pairing.lengthOrder();
  for (size_t index = 0; order == 0 && index < pairing.count() && !pairing.operands.vm.failed(); ++index) {
    const ScriptValue result = pairing.apply(elementOp, index);
    if (result.isInteger()) order = threeWay<int64_t>(result.integer(), 0);
  }
  return comparisonResult(op, order);
}

}  // namespace

ScriptValue val_ListOperator(VmContext& vm, ListObject& receiver, Opcode op, const ScriptValue& left,
                             const ScriptValue& right) {
  const Operands operands{vm, left, right, left.object() == &receiver};
  const NestingGuard nesting(vm);
  if (!nesting) return {};

  const ListObject* other = val_IsListFamily(operands.other()) ? val_AsList(operands.other()) : nullptr;
  const auto pairing = pairUp(operands, receiver, other);
  if (isComparison(op) && op != Opcode::Compare2) return fold(pairing, op, 1);

  std::vector<ScriptValue> results;
  results.reserve(pairing.count());
  for (size_t i = 0; i < pairing.count() && !vm.failed(); ++i) results.push_back(pairing.apply(op, i));
  // Items left over on the longer side are dropped, so with unequal lengths the result may not
  // have the number of items the receiver's kind had, and it becomes Plain. Results from a sorted
  // receiver need not be in order, so they become Plain too.
  const bool keepsKind = !receiver.sorted && pairing.lengthOrder() == 0;
  return val_NewList(vm, std::move(results), keepsKind ? receiver.listKind() : ListKind::Plain);
}

ScriptValue val_PropListOperator(VmContext& vm, PropListObject& receiver, Opcode op, const ScriptValue& left,
                                 const ScriptValue& right) {
  const Operands operands{vm, left, right, left.object() == &receiver};
  const NestingGuard nesting(vm);
  if (!nesting) return {};

  const auto pairing = pairUp<PropListObject>(operands, receiver, val_AsPropList(operands.other()));
  if (isComparison(op)) return fold(pairing, op, 0);

  // Keys take no part in the pairing: [#a: 1, #b: 2] + [#b: 10, #a: 20] gives [#a: 11, #b: 22],
  // with the left side's keys.
  const PropListObject& keys = pairing.left ? *pairing.left : *pairing.right;
  std::vector<PropPair> results;
  results.reserve(pairing.count());
  for (size_t i = 0; i < pairing.count() && !vm.failed(); ++i) {
    results.push_back({keys.pairs[i].key, pairing.apply(op, i)});
  }
  return val_NewPropList(vm, std::move(results));
}

}  // namespace ruvi
