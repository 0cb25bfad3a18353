/*
 * Threads containers onto circular lists through links inside the objects themselves, so that
 * joining, leaving and moving between lists needs no allocation. A container joins a list when it
 * is constructed and leaves it when destroyed, and val_MoveToRoots shifts it to the root list. The
 * storage classes show their children to a visitor and can drop them to break cycles. For property
 * lists, an index finds symbol keys by hashing and catches up with appended pairs at each search.
 */
#include "script/core/container.h"

#include "script/core/vm_context.h"

namespace ruvi {
namespace {

// Leaves the node linked to itself, which is also how a new node starts. Unlinking a node that is
// on no list is therefore harmless, and the push methods and the destructor need not check.
void unlink(ObjectLinks& links) {
  links.previous->next = links.next;
  links.next->previous = links.previous;
  links.previous = links.next = &links;
}

void linkAfter(ObjectLinks& position, ObjectLinks& links) {
  links.previous = &position;
  links.next = position.next;
  position.next->previous = &links;
  position.next = &links;
}

}  // namespace

// The objects live on. Each is left linked to itself, so its own destructor does not later write
// to an anchor that is gone.
ObjectList::~ObjectList() {
  while (anchor_.next != &anchor_) unlink(*anchor_.next);
}

void ObjectList::pushFront(ContainerObject& object) {
  unlink(object);
  linkAfter(anchor_, object);
}

// In an empty list the anchor is its own predecessor, so the same code serves for the first
// object.
void ObjectList::pushBack(ContainerObject& object) {
  unlink(object);
  linkAfter(*anchor_.previous, object);
}

// The result is separate from the links, so a caller can go through it while objects change lists.
std::vector<Ref<ContainerObject>> ObjectList::snapshot() const {
  std::vector<Ref<ContainerObject>> objects;
  for (ObjectLinks* links = anchor_.next; links != &anchor_; links = links->next) {
    objects.emplace_back(static_cast<ContainerObject*>(links));
  }
  return objects;
}

ContainerObject::ContainerObject(VmContext& vm, ObjectKind kind) : ContainerObject(vm.globals.references, kind) {}

ContainerObject::ContainerObject(ObjectList& list, ObjectKind kind) : ValueObject(kind) { list.pushBack(*this); }

ContainerObject::~ContainerObject() { unlink(*this); }

void val_MoveToRoots(VmContext& vm, const ScriptValue& value) {
  if (auto* container = value.as<ContainerObject>()) vm.globals.roots.pushFront(*container);
}

void ListStorage::visitChildren(const ChildVisitor& visit) const {
  for (const ScriptValue& element : elements) visitValue(element, visit);
}

// The elements are moved out before they are destroyed, so code run by their destruction finds
// this list already empty.
void ListStorage::releaseChildren() { std::exchange(elements, {}); }

void PropListStorage::visitChildren(const ChildVisitor& visit) const {
  for (const PropPair& pair : pairs) {
    visitValue(pair.key, visit);
    visitValue(pair.value, visit);
  }
}

void PropListStorage::releaseChildren() {
  index_.drop();
  std::exchange(pairs, {});
}

// With the keys #a, #b, "c", #d and six more, #a is found at 0, but #d gives nothing: its place 3
// lies behind the string at 2, which might match first.
std::optional<size_t> SymbolKeyIndex::find(const std::vector<PropPair>& pairs, Symbol key) {
  if (pairs.size() < kFewestPairs || pairs.size() >= kEmpty) return std::nullopt;
  // Fewer pairs than were covered means that some were removed, so the index starts afresh.
  if (covered_ > pairs.size()) drop();
  cover(pairs);
  // A list whose keys are none of them symbols has no slots at all.
  if (slots_.empty()) return firstOtherKey_ == SIZE_MAX ? std::optional(pairs.size()) : std::nullopt;
  const Slot& slot = slotOf(key);
  if (slot.place == kEmpty) return firstOtherKey_ == SIZE_MAX ? std::optional(pairs.size()) : std::nullopt;
  if (slot.place > firstOtherKey_) return std::nullopt;
  if (!pairs[slot.place].key.identical(key)) {  // a change that did not drop the index
    drop();
    return std::nullopt;
  }
  return slot.place;
}

void SymbolKeyIndex::drop() {
  std::vector<Slot>().swap(slots_);
  covered_ = used_ = 0;
  firstOtherKey_ = SIZE_MAX;
}

void SymbolKeyIndex::cover(const std::vector<PropPair>& pairs) {
  for (; covered_ < pairs.size(); ++covered_) {
    const ScriptValue& key = pairs[covered_].key;
    if (key.isSymbol()) {
      add(key.symbol(), covered_);
    } else {
      firstOtherKey_ = std::min(firstOtherKey_, covered_);
    }
  }
}

// Needs a slot table that is not empty, since the mask is its size less one. The search ends
// because at least half the slots are free.
SymbolKeyIndex::Slot& SymbolKeyIndex::slotOf(Symbol key) {
  const size_t mask = slots_.size() - 1;
  size_t at = (static_cast<uint32_t>(symbolNumber(key)) * size_t{0x9E3779B97F4A7C15}) >> 20 & mask;
  while (slots_[at].place != kEmpty && slots_[at].symbol != symbolNumber(key)) at = (at + 1) & mask;
  return slots_[at];
}

void SymbolKeyIndex::add(Symbol key, size_t place) {
  // With 32 slots, the seventeenth symbol makes this 34 > 32, and the table doubles to 64.
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old(std::max<size_t>(32, 2 * slots_.size()), Slot{0, kEmpty});
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.place != kEmpty) slotOf(static_cast<Symbol>(slot.symbol)) = slot;
    }
  }
  Slot& slot = slotOf(key);
  if (slot.place != kEmpty) return;  // a later pair with a key seen before
  slot = {symbolNumber(key), static_cast<uint32_t>(place)};
  ++used_;
}

}  // namespace ruvi
