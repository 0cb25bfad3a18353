/*
 * Builds, searches, changes, sorts, copies and writes out property lists. Lookups by key go
 * through findKey, which picks a binary search for a sorted list and a scan for the others, and
 * whose position on a miss is also where a new pair belongs. The sorted and rawOrder flags
 * together choose the comparison, so they must agree with the real order of the pairs. Code that
 * moves or replaces an existing key calls keysChanged() first, while appending a pair does not.
 */
#include "script/collections/prop_list.h"

#include <algorithm>

#include "script/collections/list.h"
#include "script/collections/operators.h"
#include "script/collections/storage.h"
#include "script/streams/value_writer.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

// Ranges of at most this many pairs are left to bubble passes. Another limit could leave equal
// keys in a different order, which scripts can see.
constexpr size_t kLongestBubbleSort = 9;

// Works only while the pairs are in the order that list.order() describes. With keys 10, 20, 30
// and a wanted 25, the middle 20 is too small and 30 too large, so the answer is not found,
// position 2.
SearchResult val_PropListBinarySearch(VmContext& vm, const PropListObject& list, const ScriptValue& key) {
  return binarySearch(list.pairs.size(), [&](size_t i) { return list.order().compare(vm, key, list.pairs[i].key); });
}

SearchResult val_PropListLinearSearch(VmContext& vm, const PropListObject& list, const ScriptValue& key) {
  if (key.isSymbol()) {
    // A place equal to the size says that the key is missing, so no scan is needed. Without a
    // place the scan below decides.
    if (const auto place = list.findSymbolKey(key.symbol())) return {*place < list.pairs.size(), *place};
  }
  for (size_t index = 0; index < list.pairs.size(); ++index) {
    if (list.order().matches(vm, list.pairs[index].key, key)) return {true, index};
  }
  return {false, list.pairs.size()};
}

}  // namespace

PropListObject::PropListObject(VmContext& vm, std::vector<PropPair> contents)
    : PropListStorage(vm, ObjectKind::PropList) {
  pairs = std::move(contents);
}

Symbol PropListObject::ilk(VmContext&) const { return sym::propList; }

bool PropListObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  // A key of the list's own comes first, so a list with a #count key answers that key's value and
  // not its number of pairs.
  const ScriptValue* found = val_PropListFind(vm, *this, name);
  if (!found && name != sym::count) return false;
  out = found ? *found : ScriptValue(pairs.size());
  return true;
}

bool PropListObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  return val_PropListSetProp(vm, *this, name, value, false);
}

std::optional<ScriptValue> PropListObject::applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                                         const ScriptValue& right) {
  return val_PropListOperator(vm, *this, op, left, right);
}

void PropListObject::writeText(VmContext& vm, std::string& out) const {
  const NestingGuard nesting(vm);
  if (!nesting) return;
  for (size_t index = 0; index < pairs.size(); ++index) {
    // The copy keeps key and value alive while they are written, even if the list changes
    // meanwhile, and the loop reads the size afresh each round.
    const PropPair pair = pairs[index];
    out += res_GetString(index == 0 ? listText::kOpening : listText::kSeparator);
    if (!val_WriteText(vm, pair.key, out)) return;
    out += res_GetString(listText::kKeySeparator);
    if (!val_WriteText(vm, pair.value, out)) return;
  }
  out += res_GetString(pairs.empty() ? listText::kEmptyPropList : listText::kClosing);
}

StreamOutcome PropListObject::writeToStream(ValueStreamContext& writer) {
  // The header counts keys and values separately, so 3 pairs announce 6 items. The first write
  // that fails ends the loop.
  return outcomeOf(writer.writeCollectionHeader(*this, StreamObjectType::PropList, 2 * pairs.size(), order()) &&
                   std::ranges::all_of(pairs, [&](const PropPair& pair) {
                     return val_WriteToStream(writer, pair.key) && val_WriteToStream(writer, pair.value);
                   }));
}

ScriptValue val_NewPropList(VmContext& vm, std::vector<PropPair> pairs) {
  return makeRef<PropListObject>(vm, std::move(pairs));
}

ScriptValue zvq_BuildPropList(ScriptCall& call) {
  const std::span<ScriptValue> values = call.arguments();
  if (values.size() % 2 != 0) return call.fail(ScriptError::OddPropListCount, values.size());
  std::vector<PropPair> pairs;
  pairs.reserve(values.size() / 2);
  for (size_t i = 0; i < values.size(); i += 2) pairs.push_back({values[i], values[i + 1]});
  return val_NewPropList(call.vm, std::move(pairs));
}

SearchResult findKey(VmContext& vm, const PropListObject& list, const ScriptValue& key) {
  return list.sorted ? val_PropListBinarySearch(vm, list, key) : val_PropListLinearSearch(vm, list, key);
}

SearchResult val_PropListFindValue(VmContext& vm, const PropListObject& list, const ScriptValue& value) {
  for (size_t index = 0; index < list.pairs.size(); ++index) {
    // Sorting goes by key, so the values are in no known order even in a sorted list and have to
    // be scanned.
    if (list.order().compare(vm, list.pairs[index].value, value) == 0) return {true, index};
  }
  return {false, list.pairs.size()};
}

// The pointer leads into the list's own storage, so it must not be used after pairs are added,
// removed or moved.
const ScriptValue* val_PropListFind(VmContext& vm, const PropListObject& list, const ScriptValue& key) {
  const auto [found, index] = findKey(vm, list, key);
  return found ? &list.pairs[index].value : nullptr;
}

bool val_PropListSetProp(VmContext& vm, PropListObject& list, ScriptValue key, ScriptValue value, bool add) {
  const auto [found, index] = findKey(vm, list, key);
  if (found) {
    if (!list.pairs[index].key.identical(key)) list.keysChanged();
    // The swaps leave the old key and value in the parameters, which are released only on return.
    // Releasing can run a module's code, and by then the pair is complete. The key is replaced as
    // well, since a matching key need not be identical.
    std::swap(list.pairs[index].key, key);
    std::swap(list.pairs[index].value, value);
  } else if (add) {
    val_PropListInsertAt(list, index, std::move(key), std::move(value));
  }
  return found || add;
}

void val_PropListInsertAt(PropListObject& list, size_t index, ScriptValue key, ScriptValue value) {
  if (index < list.pairs.size()) list.keysChanged();
  list.pairs.insert(list.pairs.begin() + std::min(index, list.pairs.size()), {std::move(key), std::move(value)});
}

void val_PropListAppend(PropListObject& list, ScriptValue key, ScriptValue value) {
  list.pairs.push_back({std::move(key), std::move(value)});
}

void val_PropListSort(VmContext& vm, PropListObject& list, bool raw) {
  if (list.sorted) return;
  list.keysChanged();
  // The flags are set before sorting because the comparison below reads them through list.order().
  // Set afterwards, they would let the pairs be sorted under one order and searched under another.
  list.sorted = true;
  list.rawOrder |= raw;
  quickSort(std::span(list.pairs), kLongestBubbleSort,
            [&](const PropPair& a, const PropPair& b) { return list.order().compare(vm, a.key, b.key); });
}

ScriptValue val_PropListDuplicate(VmContext& vm, const PropListObject& list) {
  const NestingGuard nesting(vm);
  if (!nesting) return kVoid;
  ScriptValue result = val_NewPropList(vm, list.pairs);
  PropListObject& copy = *val_AsPropList(result);
  copy.setOrder(list.order());
  // The pairs were copied in order, so the copied flags hold for them. Only values are duplicated
  // in depth; a key that is a list stays shared with the original.
  for (PropPair& pair : copy.pairs) {
    if (pair.value.isObject()) pair.value = duplicateIfCollection(vm, pair.value);
  }
  return result;
}

}  // namespace ruvi
