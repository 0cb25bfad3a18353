// A binary min-heap whose elements keep a stable handle, so that an element's key can be changed or the element
// removed in place. A handle is valid from Insert until its element is popped or removed; freed handles are reused.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "3d/geometry/simplify/prefetch.h"

namespace ruvi {

template <class Key, class Value>
class QLXFastHeap {
 public:
  using Handle = uint32_t;

  explicit QLXFastHeap(uint32_t capacity = 0) {
    heap_.reserve(capacity);
    positions_.reserve(capacity);
    values_.reserve(capacity);
  }

  bool Empty() const { return heap_.empty(); }
  uint32_t Size() const { return uint32_t(heap_.size()); }
  const Key& TopKey() const { return heap_.front().key; }
  const Key& KeyOf(Handle handle) const { return heap_[positions_[handle]].key; }
  // The value of least key; the heap must not be empty.
  const Value& Top() const { return values_[heap_.front().handle]; }

  // Hints that memory will soon be read: a caller about to change many keys asks for their places, then for their
  // elements with the parent and first child that a new key may move them to, so that the memory is fetched side by
  // side. A handle no longer in the heap may ask for a line that is not needed, never for one out of bounds.
  void PrefetchPlace(Handle handle) const { qlxPrefetch(&positions_[handle]); }
  void PrefetchElement(Handle handle) const {
    const uint32_t at = positions_[handle];
    if (at >= Size()) return;
    qlxPrefetch(&heap_[at]);
    if (at > 0) qlxPrefetch(&heap_[(at - 1) / 2]);
    if (2 * at + 1 < Size()) qlxPrefetch(&heap_[2 * at + 1]);
  }
  // The values of the two elements one of which becomes the top when the top is popped.
  void PrefetchNextTop() const {
    for (uint32_t at = 1; at <= 2 && at < Size(); ++at) qlxPrefetch(&values_[heap_[at].handle]);
  }

  Handle Insert(const Key& key, Value value) {
    Handle handle;
    if (!free_.empty()) {
      handle = free_.back();
      free_.pop_back();
      values_[handle] = std::move(value);
    } else {
      handle = Handle(positions_.size());
      positions_.push_back(0);
      values_.push_back(std::move(value));
    }
    heap_.push_back({key, handle});
    HeapInsert(Size() - 1, {key, handle});
    return handle;
  }

  // The value of least key, taken out; the heap must not be empty.
  Value Pop() {
    Value value = std::move(values_[heap_.front().handle]);
    take(0);
    return value;
  }

  void Remove(Handle handle) { take(positions_[handle]); }

  // Gives the element a new key and moves it to its place.
  void Reinsert(Handle handle, const Key& key) {
    const Element moving{key, handle};
    Heapify(HeapInsert(positions_[handle], moving), moving);
  }

 private:
  // The heap's array holds keys and handles only, so that sifting moves as few bytes as it can; values lie apart,
  // by handle.
  struct Element {
    Key key;
    Handle handle;
  };

  void take(uint32_t at) {
    free_.push_back(heap_[at].handle);
    const Element last = heap_.back();
    heap_.pop_back();
    if (at == heap_.size()) return;
    Heapify(HeapInsert(at, last), last);
  }

  // The sifts take the element that moves, which stands at `at`, and write it where it stops; the hole it leaves
  // travels, so that each step moves one element.

  // Moves the element up while its key is strictly below its parent's; answers where it stops.
  uint32_t HeapInsert(uint32_t at, const Element moving) {
    while (at > 0) {
      const uint32_t parent = (at - 1) / 2;
      if (!(moving.key < heap_[parent].key)) break;
      heap_[at] = heap_[parent];
      positions_[heap_[at].handle] = at;
      at = parent;
    }
    heap_[at] = moving;
    positions_[moving.handle] = at;
    return at;
  }

  // Moves the element down to the lesser child while that is below it; of equal children the right one is taken.
  void Heapify(uint32_t at, const Element moving) {
    const uint32_t n = Size();
    for (;;) {
      const uint32_t left = 2 * at + 1, right = left + 1;
      if (left >= n) break;
      // The grandchildren are fetched while the children are compared.
      if (2 * left + 1 < n) qlxPrefetch(&heap_[2 * left + 1]);
      const uint32_t next = right < n && !(heap_[left].key < heap_[right].key) ? right : left;
      if (!(heap_[next].key < moving.key)) break;
      heap_[at] = heap_[next];
      positions_[heap_[at].handle] = at;
      at = next;
    }
    heap_[at] = moving;
    positions_[moving.handle] = at;
  }

  std::vector<Element> heap_;
  std::vector<uint32_t> positions_;  // per handle, where its element stands
  std::vector<Value> values_;        // per handle
  std::vector<Handle> free_;
};

}  // namespace ruvi
