// The two orders in which lists keep and search their values. Both answer -1, 0 or 1.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

using ListCompareFn = int (*)(VmContext&, const ScriptValue&, const ScriptValue&);

// Numbers by value; any other mix of numbers, texts and symbols by the bytes of their texts; the rest by tag, and
// within a tag as the three-way comparison operator says.
int val_CompareValues(VmContext& vm, const ScriptValue& a, const ScriptValue& b);

// Converts nothing: texts by length and then bytes, symbols by number, objects by identity.
int val_CompareRaw(VmContext& vm, const ScriptValue& a, const ScriptValue& b);

// Whether a list is kept sorted, and by what.
struct ListOrder {
  bool sorted = false;
  bool raw = false;

  ListCompareFn comparator() const { return raw ? val_CompareRaw : val_CompareValues; }
  int compare(VmContext& vm, const ScriptValue& a, const ScriptValue& b) const { return comparator()(vm, a, b); }

  // The test of a linear search, in which two plain values of one tag match only when they are identical.
  bool matches(VmContext& vm, const ScriptValue& element, const ScriptValue& wanted) const {
    if (element.tag() == wanted.tag() && !wanted.isCounted() && !wanted.isFloat()) return element.identical(wanted);
    return compare(vm, element, wanted) == 0;
  }
};

template <typename T>
int threeWay(const T& a, const T& b) {
  return (a > b) - (a < b);
}

}  // namespace ruvi
