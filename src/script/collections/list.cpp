/*
 * Implements the list object that serves plain lists, rects, points and the player's own lists,
 * with one kind field steering its behaviour. Messages, properties and operators arrive through
 * the virtual methods, which pass them on to the handlers for that kind. The free functions work
 * on the elements directly and neither tell the player of a change nor bring a window list up to
 * date. Sorting, searching and duplicating share the list's order flags, so these must agree with
 * how the elements really lie.
 */
#include "script/collections/list.h"

#include <algorithm>

#include "script/collections/list_methods.h"
#include "script/collections/operators.h"
#include "script/collections/prop_list.h"
#include "script/collections/storage.h"
#include "script/streams/value_writer.h"
#include "script/values/class_support.h"
#include "script/values/rect_point.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

constexpr size_t kLongestBubbleSort = 7;

// What a kind of list shows of itself.
struct ListForm {
  Symbol ilk;
  int opening;
  int closing;
  StreamObjectType streamType;
};

// Sprite, window and filter lists take the default, so scripts see the same ilk and written form
// as for a plain list.
ListForm formOf(ListKind kind) {
  switch (kind) {
    case ListKind::Rect: return {sym::rect, listText::kRectOpening, listText::kGeometryClosing, StreamObjectType::Rect};
    case ListKind::Point:
      return {sym::point, listText::kPointOpening, listText::kGeometryClosing, StreamObjectType::Point};
    default: return {sym::list, listText::kOpening, listText::kClosing, StreamObjectType::List};
  }
}

bool hasIndex(const ListObject& list, int64_t index) { return index >= 0 && index < val_ListCount(list); }

}  // namespace

ListObject::ListObject(VmContext& vm, std::vector<ScriptValue> contents, ListKind kind) : ListStorage(vm) {
  elements = std::move(contents);
  setListKind(kind);
}

// Both kinds must change together: val_AsList takes ObjectKind::PlainList as a shortcut and falls
// back to as<ListObject>() for the rest. Assigning listKind_ alone would leave the two in
// disagreement.
void ListObject::setListKind(ListKind kind) {
  listKind_ = kind;
  setKind(kind == ListKind::Plain ? ObjectKind::PlainList : ObjectKind::Other);
}

Symbol ListObject::ilk(VmContext&) const { return formOf(listKind_).ilk; }

bool ListObject::handleMessage(ScriptCall& call) {
  // Must come before the dispatch, so that the handler works on the current windows. A window list
  // then uses the same handler as a plain one.
  if (listKind_ == ListKind::Window) plr_SyncWindowList(call.vm, *this);
  const auto dispatch = isGeometry()                    ? geometryMessage
                        : listKind_ == ListKind::Sprite ? val_SpriteListMessage
                        : listKind_ == ListKind::Filter ? val_FilterListMessage
                                                        : val_ListMessage;
  return answerUnlessDeclined(call, dispatch(*this, call));
}

bool ListObject::respondsTo(VmContext&, Symbol message) const {
  return val_ListRespondsTo(message) || (isGeometry() && geometryRespondsTo(*this, message));
}

// For a list that is not geometry, `count` is the one property; with another name `out` stays
// untouched and the answer is false.
bool ListObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  if (isGeometry()) return getGeometryProperty(vm, *this, name, out);
  if (listKind_ == ListKind::Window) plr_SyncWindowList(vm, *this);
  if (name == sym::count) out = elements.size();
  return name == sym::count;
}

bool ListObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  return isGeometry() && setGeometryProperty(vm, *this, name, value);
}

std::optional<ScriptValue> ListObject::applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                                     const ScriptValue& right) {
  return val_ListOperator(vm, *this, op, left, right);
}

void ListObject::writeText(VmContext& vm, std::string& out) const {
  // A list can contain itself, directly or through another collection, and the guard is what ends
  // that recursion. When it refuses, nothing is written for this level.
  const NestingGuard nesting(vm);
  if (!nesting) return;
  const ListForm form = formOf(listKind_);
  out += res_GetString(form.opening);
  for (size_t index = 0; index < elements.size(); ++index) {
    if (index > 0) out += res_GetString(listText::kSeparator);
    // A failed element ends the text at once, without the closing string, so `out` can be left
    // holding a partial list.
    if (!val_WriteText(vm, val_ListGetAt(*this, index), out)) return;
  }
  out += res_GetString(form.closing);
}

StreamOutcome ListObject::writeToStream(ValueStreamContext& writer) {
  // The header with the element count goes first, and the first failure stops the writing. An
  // empty list is its header alone.
  return outcomeOf(
      writer.writeCollectionHeader(*this, formOf(listKind_).streamType, elements.size(), order()) &&
      std::ranges::all_of(elements, [&](const ScriptValue& item) { return val_WriteToStream(writer, item); }));
}

ScriptValue val_NewList(VmContext& vm, std::vector<ScriptValue> items, ListKind kind) {
  return makeRef<ListObject>(vm, std::move(items), kind);
}

void val_MakeSpriteList(ListObject* list) {
  if (list && list->listKind() == ListKind::Plain) list->setListKind(ListKind::Sprite);
}

void val_MakeWindowList(ListObject* list) {
  if (list && list->listKind() == ListKind::Plain) list->setListKind(ListKind::Window);
}

ScriptValue zvq_BuildList(ScriptCall& call) {
  const std::span<ScriptValue> values = call.arguments();
  return val_NewList(call.vm, std::vector(values.begin(), values.end()));
}

ScriptValue val_ListGlobalNames(VmContext& vm) {
  std::vector<ScriptValue> names;
  for (const auto& [name, value] : vm.globals.variables->properties) {
    if (!value.isVoid()) names.emplace_back(name);
  }
  return val_NewList(vm, std::move(names));
}

bool val_IsPlainList(const ScriptValue& value) {
  const ListObject* list = val_AsList(value);
  return list && list->listKind() == ListKind::Plain;
}

bool val_IsListFamily(const ScriptValue& value) {
  const ListObject* list = val_AsList(value);
  return list && list->listKind() != ListKind::Filter;
}

// The reference points into the list's own storage or to the shared void, so it must not be kept
// across a change to the list. val_ListGetAt returns a copy instead.
const ScriptValue& val_ListPeekAt(const ListObject& list, int64_t index) {
  return hasIndex(list, index) ? list.elements[index] : kVoid;
}

std::optional<int64_t> val_ListGetIntegerAt(VmContext& vm, const ListObject& list, int64_t index, bool quiet) {
  if (!hasIndex(list, index)) {
    if (!quiet) zvq_RaiseError(vm, ScriptError::ElementMissing);
    return std::nullopt;
  }
  if (const auto number = val_ToInteger(vm, list.elements[index])) return number;
  zvq_SetError(vm, ScriptError::ElementNotInteger, list.elements[index]);
  return std::nullopt;
}

void val_ListDeleteAt(ListObject& list, int64_t index) {
  if (hasIndex(list, index)) removeItem(list.elements, index);
}

int64_t val_ListFindIdentical(const ListObject& list, const ScriptValue& value) {
  const auto found =
      std::ranges::find_if(list.elements, [&](const ScriptValue& item) { return item.identical(value); });
  return found == list.elements.end() ? -1 : found - list.elements.begin();
}

// The wanted value is the left operand, so a negative result means that it belongs before element
// i. The elements must already lie in the list's order. On a miss, `position` is where the value
// would be inserted, which val_ListAddAt relies on.
SearchResult val_ListBinarySearch(VmContext& vm, const ListObject& list, const ScriptValue& value) {
  return binarySearch(list.elements.size(),
                      [&](size_t i) { return list.order().compare(vm, value, list.elements[i]); });
}

SearchResult val_ListLinearSearch(VmContext& vm, const ListObject& list, const ScriptValue& value) {
  for (size_t index = 0; index < list.elements.size(); ++index) {
    if (list.order().matches(vm, list.elements[index], value)) return {true, index};
  }
  return {false, list.elements.size()};
}

void val_ListSort(VmContext& vm, ListObject& list, bool raw) {
  if (list.sorted) return;
  // Both flags are set before sorting because the comparison reads list.order() on each call;
  // setting rawOrder afterwards would sort by the wrong rule.
  list.sorted = true;
  // The raw flag is only ever added here. A list once sorted raw and then unsorted by a positional
  // change is sorted raw again, even when `raw` is false.
  list.rawOrder |= raw;
  quickSort(std::span(list.elements), kLongestBubbleSort,
            [&](const ScriptValue& a, const ScriptValue& b) { return list.order().compare(vm, a, b); });
}

// The result points into the list and is valid until the list changes. A sorted list answers from
// one of its ends without comparing.
const ScriptValue* val_ListMinMax(VmContext& vm, const ListObject& list, int direction) {
  if (list.elements.empty()) return nullptr;
  if (list.sorted) return direction < 0 ? &list.elements.front() : &list.elements.back();
  const ScriptValue* best = &list.elements.front();
  for (const ScriptValue& item : std::span(list.elements).subspan(1)) {
    // The best survives only while it strictly wins. For the largest of 3, 7, 5: 3 against 7 gives
    // -1, so 7 takes over; 7 against 5 gives 1, so 7 stays.
    if (list.order().compare(vm, *best, item) != direction) best = &item;
  }
  return best;
}

ScriptValue val_ListDuplicate(VmContext& vm, const ListObject& list) {
  const NestingGuard nesting(vm);
  if (!nesting) return kVoid;
  ScriptValue result = val_NewList(vm, list.elements, list.listKind());
  ListObject& copy = *val_AsList(result);
  // The elements were copied in their present order, so the flags can be carried over without
  // sorting again.
  copy.setOrder(list.order());
  // The new list first shares its nested collections with the original; this pass replaces them by
  // copies. The guard above stops a list that contains itself.
  for (ScriptValue& item : copy.elements) {
    if (item.isObject()) item = duplicateIfCollection(vm, item);
  }
  return result;
}

ScriptValue duplicateIfCollection(VmContext& vm, const ScriptValue& value) {
  // Once an error is raised, the remaining items are passed through as they are, so a failed copy
  // unwinds without descending further.
  if (vm.failed()) return value;
  // A nested filter list is outside this family, so the copy shares it with the original.
  if (val_IsListFamily(value)) return val_ListDuplicate(vm, *val_AsList(value));
  if (const PropListObject* list = val_AsPropList(value)) return val_PropListDuplicate(vm, *list);
  return value;
}

}  // namespace ruvi
