// Linear lists. The same storage carries rects, points and the lists that the player watches.
#pragma once

#include <optional>
#include <vector>

#include "script/collections/compare.h"
#include "script/collections/ordering.h"
#include "script/core/container.h"

namespace ruvi {

// A list can change its kind, so this is a field rather than a subclass.
enum class ListKind : uint8_t {
  Plain,
  Sprite,  // a sprite's script instances: the player hears of every change
  Window,  // the window list: brought up to date before every use
  Filter,  // a sprite's filters: holds copies of the filters that it is given
  Rect,
  Point,
};

// A list holds fewer items than this.
inline constexpr int64_t kListLengthLimit = int64_t{1} << 27;

class ListObject final : public ListStorage {
 public:
  explicit ListObject(VmContext& vm, std::vector<ScriptValue> contents = {}, ListKind kind = ListKind::Plain);

  Symbol ilk(VmContext& vm) const override;
  bool handleMessage(ScriptCall& call) override;
  bool respondsTo(VmContext& vm, Symbol message) const override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  std::optional<ScriptValue> applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) override;
  void writeText(VmContext& vm, std::string& out) const override;
  StreamOutcome writeToStream(ValueStreamContext& writer) override;

  ListKind listKind() const { return listKind_; }
  void setListKind(ListKind kind);
  bool isGeometry() const { return listKind_ == ListKind::Rect || listKind_ == ListKind::Point; }

  ListOrder order() const { return {sorted, rawOrder}; }
  void setOrder(ListOrder order) {
    sorted = order.sorted;
    rawOrder = order.raw;
  }

  bool rawOrder = false;

 private:
  ListKind listKind_;
};

ScriptValue val_NewList(VmContext& vm, std::vector<ScriptValue> items = {}, ListKind kind = ListKind::Plain);
inline ScriptValue val_NewSpriteList(VmContext& vm) { return val_NewList(vm, {}, ListKind::Sprite); }
inline ScriptValue val_NewFilterList(VmContext& vm) { return val_NewList(vm, {}, ListKind::Filter); }
// These two change only a plain list.
void val_MakeSpriteList(ListObject* list);
void val_MakeWindowList(ListObject* list);

// The `list` built-in: the call's arguments become the elements.
ScriptValue zvq_BuildList(ScriptCall& call);
// The names of the globals that are not void.
ScriptValue val_ListGlobalNames(VmContext& vm);

// A list of any kind, or null.
inline ListObject* val_AsList(const ScriptValue& value) {
  ValueObject* object = value.object();
  return object && object->kind() == ObjectKind::PlainList ? static_cast<ListObject*>(object) : value.as<ListObject>();
}
bool val_IsPlainList(const ScriptValue& value);
// Every kind but the filter list.
bool val_IsListFamily(const ScriptValue& value);

// Indexes count from 0. A missing element reads as void.
inline int64_t val_ListCount(const ListObject& list) { return std::ssize(list.elements); }
const ScriptValue& val_ListPeekAt(const ListObject& list, int64_t index);
inline ScriptValue val_ListGetAt(const ListObject& list, int64_t index) { return val_ListPeekAt(list, index); }
// Raises an error for an element that is no integer and, unless `quiet`, for a missing one.
std::optional<int64_t> val_ListGetIntegerAt(VmContext& vm, const ListObject& list, int64_t index, bool quiet = false);
inline void val_ListAppend(ListObject& list, ScriptValue value) { list.elements.push_back(std::move(value)); }
void val_ListDeleteAt(ListObject& list, int64_t index);

// The index of that very value, or -1.
int64_t val_ListFindIdentical(const ListObject& list, const ScriptValue& value);
SearchResult val_ListBinarySearch(VmContext& vm, const ListObject& list, const ScriptValue& value);
SearchResult val_ListLinearSearch(VmContext& vm, const ListObject& list, const ScriptValue& value);
// Leaves a list alone that is already kept sorted, in either order.
void val_ListSort(VmContext& vm, ListObject& list, bool raw);
// The smallest (-1) or largest (1) element, the last among equals; null for an empty list.
const ScriptValue* val_ListMinMax(VmContext& vm, const ListObject& list, int direction);

// Copies nested lists and property lists too, and shares everything else. Endless nesting is a script error.
ScriptValue val_ListDuplicate(VmContext& vm, const ListObject& list);
ScriptValue duplicateIfCollection(VmContext& vm, const ScriptValue& value);

}  // namespace ruvi
