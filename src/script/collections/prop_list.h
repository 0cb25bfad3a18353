// Property lists: ordered pairs of a key and a value. Keys are any values, and several pairs may share one.
#pragma once

#include <vector>

#include "script/collections/compare.h"
#include "script/collections/ordering.h"
#include "script/core/container.h"

namespace ruvi {

class PropListObject final : public PropListStorage {
 public:
  explicit PropListObject(VmContext& vm, std::vector<PropPair> contents = {});

  Symbol ilk(VmContext& vm) const override;
  bool handleMessage(ScriptCall& call) override;
  bool respondsTo(VmContext& vm, Symbol message) const override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  std::optional<ScriptValue> applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) override;
  void writeText(VmContext& vm, std::string& out) const override;
  StreamOutcome writeToStream(ValueStreamContext& writer) override;

  // Of the keys.
  ListOrder order() const { return {sorted, rawOrder}; }
  void setOrder(ListOrder order) {
    sorted = order.sorted;
    rawOrder = order.raw;
  }

  bool rawOrder = false;
};

ScriptValue val_NewPropList(VmContext& vm, std::vector<PropPair> pairs = {});
// The `propList` built-in: the call's arguments are keys and values by turns.
ScriptValue zvq_BuildPropList(ScriptCall& call);

inline PropListObject* val_AsPropList(const ScriptValue& value) {
  ValueObject* object = value.object();
  return object && object->kind() == ObjectKind::PropList ? static_cast<PropListObject*>(object) : nullptr;
}
inline bool val_IsPropList(const ScriptValue& value) { return val_AsPropList(value) != nullptr; }
inline int64_t val_PropListCount(const PropListObject& list) { return std::ssize(list.pairs); }

// Where the first pair with that key is, or where a new one belongs.
SearchResult findKey(VmContext& vm, const PropListObject& list, const ScriptValue& key);
SearchResult val_PropListFindValue(VmContext& vm, const PropListObject& list, const ScriptValue& value);
// The value of the first pair with that key, or null.
const ScriptValue* val_PropListFind(VmContext& vm, const PropListObject& list, const ScriptValue& key);

// Replaces the first pair with that key; without one, adds a pair or answers false.
bool val_PropListSetProp(VmContext& vm, PropListObject& list, ScriptValue key, ScriptValue value, bool add = true);
// These two look at neither the keys nor the order.
void val_PropListInsertAt(PropListObject& list, size_t index, ScriptValue key, ScriptValue value);
void val_PropListAppend(PropListObject& list, ScriptValue key, ScriptValue value);

// Leaves a list alone that is already kept sorted, in either order.
void val_PropListSort(VmContext& vm, PropListObject& list, bool raw);
// Copies values that are lists or property lists too. Endless nesting is a script error.
ScriptValue val_PropListDuplicate(VmContext& vm, const PropListObject& list);

}  // namespace ruvi
