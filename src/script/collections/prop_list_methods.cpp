// The methods of property lists.
#include "script/collections/list_methods.h"
#include "script/collections/prop_list.h"
#include "script/collections/storage.h"

namespace ruvi {
namespace {

// The receiver is argument 1, so call[2] is the first argument a script passes to the method and
// call[3] the second.
SearchResult searchKey(ScriptCall& call, const PropListObject& list) { return findKey(call.vm, list, call[2]); }

SearchResult searchValue(ScriptCall& call, const PropListObject& list) {
  return val_PropListFindValue(call.vm, list, call[2]);
}

// `getAt` and `setAt` take what converts to an integer as a position, and anything else as a key.
bool namesPosition(ScriptCall& call) { return val_ToInteger(call.vm, call.value(2)).has_value(); }

ScriptValue valueOfKey(ScriptCall& call, const PropListObject& list) {
  const auto [found, index] = searchKey(call, list);
  return found ? list.pairs[index].value : kVoid;
}

ScriptValue addProp(PropListObject& list, ScriptCall& call) {
  // No existing pair is replaced, so keys can repeat. In a sorted list the new pair goes in front
  // of its equals: adding #b to the keys #a, #b, #b inserts at index 1.
  const size_t index = list.sorted ? searchKey(call, list).position : list.pairs.size();
  val_PropListInsertAt(list, index, call[2], call[3]);
  return 0;
}

ScriptValue deleteAt(PropListObject& list, ScriptCall& call) {
  if (const auto index = indexArgument(call, 2, list.pairs.size())) {
    list.keysChanged();
    removeItem(list.pairs, *index);
  }
  return 0;
}

ScriptValue deleteAll(PropListObject& list, ScriptCall&) {
  list.keysChanged();
  removeAllItems(list.pairs);
  return 0;
}

// The search is a template argument, so deletion by key and by value share this body. Only the
// first match goes, and the answer tells whether there was one.
template <auto search>
ScriptValue deleteMatch(PropListObject& list, ScriptCall& call) {
  const auto [found, index] = search(call, list);
  if (found) {
    list.keysChanged();
    removeItem(list.pairs, index);
  }
  return found;
}

ScriptValue getAt(PropListObject& list, ScriptCall& call) {
  if (!namesPosition(call)) return valueOfKey(call, list);
  const auto index = indexArgument(call, 2, list.pairs.size());
  return index ? list.pairs[*index].value : ScriptValue();
}

// A missing key is a script error here, where getaProp answers void. Any count but the receiver
// and one key is declined, not failed, so the message does not end here with an error.
ScriptValue getProp(PropListObject& list, ScriptCall& call) {
  if (call.count() != 2) return call.decline();
  const auto [found, index] = searchKey(call, list);
  return found ? list.pairs[index].value : call.fail(ScriptError::NoSuchProperty, call[2]);
}

ScriptValue getaProp(PropListObject& list, ScriptCall& call) { return valueOfKey(call, list); }

ScriptValue getPropAt(PropListObject& list, ScriptCall& call) {
  const auto index = indexArgument(call, 2, list.pairs.size());
  return index ? list.pairs[*index].key : ScriptValue();
}

// Positions in scripts start at 1, which leaves 0 to mean that no pair has the value: in [#a: 5,
// #b: 7] the value 7 is at index 1 and answers 2.
ScriptValue getPos(PropListObject& list, ScriptCall& call) {
  const auto [found, index] = searchValue(call, list);
  return found ? index + 1 : 0;
}

// Answers the key of the first pair with that value. A 0 can mean no match or a pair whose key is
// 0.
ScriptValue getOne(PropListObject& list, ScriptCall& call) {
  const auto [found, index] = searchValue(call, list);
  return found ? list.pairs[index].key : ScriptValue(0);
}

ScriptValue getLast(PropListObject& list, ScriptCall&) { return list.pairs.empty() ? kVoid : list.pairs.back().value; }

ScriptValue setaProp(PropListObject& list, ScriptCall& call) {
  val_PropListSetProp(call.vm, list, call[2], call[3]);
  return 0;
}

ScriptValue setAt(PropListObject& list, ScriptCall& call) {
  // The two routes differ on a miss: a key that is not there is added as a new pair, while a
  // position only ever replaces the value of an existing pair and keeps its key.
  if (!namesPosition(call)) return setaProp(list, call);
  if (const auto index = indexArgument(call, 2, list.pairs.size())) list.pairs[*index].value = call[3];
  return 0;
}

// A key that the list lacks is named, as getProp names it; with an index the property's own value is set there.
ScriptValue setProp(PropListObject& list, ScriptCall& call) {
  if (call.count() != 3) return call.decline();
  if (!val_PropListSetProp(call.vm, list, call[2], call[3], false))
    return call.fail(ScriptError::NoSuchProperty, call[2]);
  return 0;
}

ScriptValue count(PropListObject& list, ScriptCall& call) { return answerCount(call, list.pairs.size()); }

// With near, a missing key answers the position where it would be inserted: 25 among the sorted
// keys 10, 20, 30 answers 3. In an unsorted list that is one past the last pair. Without near, a
// miss answers void.
template <bool near>
ScriptValue findPos(PropListObject& list, ScriptCall& call) {
  const auto [found, index] = searchKey(call, list);
  return found || near ? ScriptValue(index + 1) : kVoid;
}

ScriptValue sort(PropListObject& list, ScriptCall& call) {
  // The presence of a further argument selects the raw order; its value is not looked at.
  val_PropListSort(call.vm, list, call.count() > 1);
  return 0;
}

// The best value so far stays only if it compares as exactly `direction` against the next one. For
// min, -1, over 3, 1, 2: 3 against 1 gives 1, so 1 takes over, and 1 against 2 gives -1, so 1
// stays. Among equals the last one wins, and an empty list answers 0.
template <int direction>
ScriptValue extreme(PropListObject& list, ScriptCall& call) {
  if (call.count() != 1) return call.decline();
  const ScriptValue* best = nullptr;
  for (const PropPair& pair : list.pairs) {
    if (!best || list.order().compare(call.vm, *best, pair.value) != direction) best = &pair.value;
  }
  return best ? *best : ScriptValue(0);
}

ScriptValue ilk(PropListObject&, ScriptCall& call) { return answerCollectionIlk(call, sym::propList, sym::propList); }

ScriptValue duplicate(PropListObject& list, ScriptCall& call) {
  return call.count() == 1 ? val_PropListDuplicate(call.vm, list) : call.decline();
}

// Each row is stored in the slot of its symbol, so the order of rows is free, and a symbol without
// a row is declined. The number is the exact argument count with the receiver included, so
// addProp's 3 means a key and a value. Rows without one leave the count to the method, as getProp
// does.
constexpr CollectionMethods<PropListObject> kPropListMethods = {
    {sym::addProp, addProp, 3},
    {sym::deleteAt, deleteAt},
    {sym::deleteAll, deleteAll},
    {sym::deleteProp, deleteMatch<searchKey>, 2},
    {sym::deleteOne, deleteMatch<searchValue>, 2},
    {sym::getAt, getAt},
    {sym::getProp, getProp},
    {sym::getaProp, getaProp, 2},
    {sym::getPropAt, getPropAt},
    {sym::getPos, getPos, 2},
    {sym::getOne, getOne, 2},
    {sym::getLast, getLast},
    {sym::setAt, setAt, 3},
    {sym::setProp, setProp},
    {sym::setaProp, setaProp, 3},
    {sym::count, count},
    {sym::findPos, findPos<false>, 2},
    {sym::findPosNear, findPos<true>, 2},
    {sym::sort, sort},
    {sym::min, extreme<-1>},
    {sym::max, extreme<1>},
    {sym::ilk, ilk},
    {sym::duplicate, duplicate},
};

}  // namespace

bool PropListObject::handleMessage(ScriptCall& call) {
  return answerUnlessDeclined(call, kPropListMethods.run(*this, call));
}

bool PropListObject::respondsTo(VmContext&, Symbol message) const {
  // `count` is denied here although handleMessage runs it.
  return message == kNoSymbol || (message != sym::count && kPropListMethods.has(message));
}

}  // namespace ruvi
