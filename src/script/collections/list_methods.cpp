/*
 * Answers the messages that scripts send to linear lists, through a table from message names to
 * handlers. Argument 1 is the list itself, so a call's own arguments start at 2, and positions
 * count from 1 while the elements count from 0. Sprite and filter lists wrap the same table and
 * report changes to the player afterwards. Sorted lists are searched by halving, so a handler that
 * places a value by position must first end the sorted state.
 */
#include "script/collections/list_methods.h"

#include <algorithm>
#include <new>

#include "script/collections/storage.h"
#include "script/image/filter_object.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

// These two tables decide what the player hears of. `sort` is in neither, so reordering a sprite
// or filter list is not reported.
constexpr Symbol kStoringMethods[] = {sym::add, sym::addAt, sym::append, sym::setAt, sym::setProp, sym::setaProp};
constexpr Symbol kDeletingMethods[] = {sym::deleteAt, sym::deleteAll, sym::deleteProp, sym::deleteOne};

bool stores(Symbol message) { return std::ranges::count(kStoringMethods, message) != 0; }
bool changes(Symbol message) { return stores(message) || std::ranges::count(kDeletingMethods, message) != 0; }

// A sorted list also falls back to the plain kind here, so its later messages go straight to
// val_ListMessage; an unsorted one keeps its kind. rawOrder is left as it was.
void stopSorting(ListObject& list) {
  if (!list.sorted) return;
  list.sorted = false;
  list.setListKind(ListKind::Plain);
}

SearchResult search(ScriptCall& call, const ListObject& list) {
  const ScriptValue& wanted = call[2];
  return list.sorted ? val_ListBinarySearch(call.vm, list, wanted) : val_ListLinearSearch(call.vm, list, wanted);
}

// A position beyond the end is reached with zeros.
ScriptValue insertAt(ScriptCall& call, ListObject& list, int64_t index, const ScriptValue& value) {
  if (index >= kListLengthLimit) return call.fail(ScriptError::IndexTooLarge, index);
  try {
    // Inserting past the end is undefined for a vector, so the gap is filled first. Index 4 in a
    // list of two: resize to four with two zeros, then insert, giving five elements.
    if (index > val_ListCount(list)) list.elements.resize(index, 0);
    list.elements.insert(list.elements.begin() + index, value);
  } catch (const std::bad_alloc&) {
    return call.fail(ScriptError::OutOfMemory);
  }
  return 0;
}

// Serves add, addAt and setAt. With a value alone, a sorted list takes it at its place in the
// order and any other list at the end. With a position, the value goes exactly there.
ScriptValue val_ListAddAt(ScriptCall& call, ListObject& list, bool replace) {
  if (call.count() == 2) {
    const size_t index = list.sorted ? search(call, list).position : list.elements.size();
    return insertAt(call, list, index, call[2]);
  }
  if (call.count() < 2 || (call.count() > 3 && !list.sorted)) return call.fail(ScriptError::WrongAddArguments);

  const int64_t position = call.integer(2);
  if (call.failed()) return {};
  if (position < 1) return call.fail(ScriptError::IndexBelowOne, position);
  // Comes after the checks on the position, so a position that is no integer or is below 1 leaves
  // the list sorted.
  stopSorting(list);
  // Replacing works only within the list. With three elements, position 3 overwrites the last one,
  // while position 5 becomes an insertion at index 4 behind a zero.
  if (!replace || position > val_ListCount(list)) return insertAt(call, list, position - 1, call[3]);
  list.elements[position - 1] = call[3];
  return 0;
}

ScriptValue add(ListObject& list, ScriptCall& call) { return val_ListAddAt(call, list, false); }

ScriptValue setAt(ListObject& list, ScriptCall& call) { return val_ListAddAt(call, list, true); }

ScriptValue append(ListObject& list, ScriptCall& call) {
  stopSorting(list);
  return insertAt(call, list, val_ListCount(list), call[2]);
}

// Removing an element cannot disturb the order of the others, so the deleting handlers leave the
// list sorted.
ScriptValue deleteAt(ListObject& list, ScriptCall& call) {
  if (const auto index = indexArgument(call, 2, list.elements.size())) removeItem(list.elements, *index);
  return 0;
}

ScriptValue deleteAll(ListObject& list, ScriptCall&) {
  removeAllItems(list.elements);
  return 0;
}

ScriptValue deleteOne(ListObject& list, ScriptCall& call) {
  const auto [found, index] = search(call, list);
  if (found) removeItem(list.elements, index);
  return found;
}

ScriptValue getAt(ListObject& list, ScriptCall& call) {
  const auto index = indexArgument(call, 2, list.elements.size());
  return index ? list.elements[*index] : ScriptValue();
}

// For an empty list the index is -1, which reads as void.
ScriptValue getLast(ListObject& list, ScriptCall&) { return val_ListGetAt(list, val_ListCount(list) - 1); }

// A miss answers 0, except for the near form on a sorted list, which answers the place for
// insertion. In 10, 20, 30, looking for 25 stops at index 2 and answers 3; looking for 40 answers
// 4, one past the end.
template <bool near>
ScriptValue findPos(ListObject& list, ScriptCall& call) {
  const auto [found, index] = search(call, list);
  return found || (near && list.sorted) ? index + 1 : 0;
}

ScriptValue count(ListObject& list, ScriptCall& call) { return answerCount(call, list.elements.size()); }

ScriptValue sort(ListObject& list, ScriptCall& call) {
  // The mere presence of a further argument selects the raw order; its value is not read.
  val_ListSort(call.vm, list, call.count() > 1);
  return 0;
}

template <int direction>
ScriptValue extreme(ListObject& list, ScriptCall& call) {
  const ScriptValue* best = val_ListMinMax(call.vm, list, direction);
  return best ? *best : call.decline();
}

ScriptValue ilk(ListObject&, ScriptCall& call) { return answerCollectionIlk(call, sym::list, sym::linearList); }

ScriptValue duplicate(ListObject& list, ScriptCall& call) {
  return call.count() == 1 ? val_ListDuplicate(call.vm, list) : call.decline();
}

// The number of arguments, not the name, separates add from addAt. The property names act by
// position here, since a linear list has no keys.
constexpr CollectionMethods<ListObject> kListMethods = {
    {sym::add, add},
    {sym::addAt, add},
    {sym::append, append, 2},
    {sym::deleteAt, deleteAt},
    {sym::deleteAll, deleteAll},
    {sym::deleteProp, deleteAt},
    {sym::deleteOne, deleteOne, 2},
    {sym::getAt, getAt},
    {sym::getaProp, getAt},
    {sym::getPos, findPos<false>, 2},
    {sym::getOne, findPos<false>, 2},
    {sym::getLast, getLast},
    {sym::setAt, setAt, 3},
    {sym::setaProp, setAt, 3},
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

ScriptValue answerCount(ScriptCall& call, size_t count) {
  // With dot syntax, further arguments ask for the count of a part, which a collection does not have.
  if (call.count() > 1 && call.vm.dotSyntax()) return call.decline();
  return count;
}

// Without a further argument the answer is the ilk itself; with one it is a yes or no. For a
// linear list both #list and #linearList are true, anything else false.
ScriptValue answerCollectionIlk(ScriptCall& call, Symbol ilk, Symbol exactIlk) {
  if (call.count() < 2) return ilk;
  const Symbol asked = call.symbol(2);
  return asked == sym::list || asked == exactIlk;
}

ScriptValue val_ListMessage(ListObject& list, ScriptCall& call) { return kListMethods.run(list, call); }

bool val_ListRespondsTo(Symbol message) { return message == kNoSymbol || kListMethods.has(message); }

ScriptValue val_SpriteListMessage(ListObject& list, ScriptCall& call) {
  ScriptValue result = val_ListMessage(list, call);
  // Reported after the handler has run, so the player sees the finished list. The message name
  // alone decides, even if nothing was removed.
  if (changes(call.message)) plr_SpriteListChanged(call.vm, list);
  return result;
}

ScriptValue val_FilterListMessage(ListObject& list, ScriptCall& call) {
  ScriptValue copy;
  if (stores(call.message) && call.message != sym::setProp && call.count() >= 2) {
    // The value is the last argument in both forms: argument 2 in add(list, value), argument 3 in
    // addAt(list, position, value).
    const int valueAt = std::min(call.count(), 3);
    const auto* filter = call[valueAt].as<FilterObject>();
    if (!filter) return call.fail(ScriptError::WrongType, call[valueAt]);
    copy = flt_Duplicate(call.vm, *filter);
    if (!copy.isObject()) return kVoid;
    // The copy must take the argument's place before the shared handler runs, since that handler
    // stores whatever the call holds. A wrong type or a failed copy returns earlier, with the list
    // unchanged.
    call.replaceArgument(valueAt, copy);
  }
  ScriptValue result = val_ListMessage(list, call);
  // A declined or failed call is not reported, unlike for sprite lists. The player's answer is
  // then set as the channel on the stored copy.
  if (!call.declined && !call.failed() && changes(call.message))
    flt_SetChannel(copy, plr_FilterListChanged(call.vm, list));
  return result;
}

}  // namespace ruvi
