// A binary min-heap of ids below a fixed bound, each id in it at most once, so that an id's key can be changed or the
// id removed in place.
//
// The array is indexed from 1 and starts on a cache line: an element's two children, four grandchildren and eight
// great-grandchildren each lie in one line, so a sift fetches the line three levels down while it compares.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "3d/geometry/simplify/large_pages.h"
#include "3d/geometry/simplify/prefetch.h"

namespace ruvi {

template <class Key>
class QLXFastHeap {
 public:
  // Room for ids below `ids`.
  explicit QLXFastHeap(uint32_t ids = 0) : heap_(1), positions_(ids, 0) { heap_.reserve(size_t(ids) + 1); }

  bool Empty() const { return heap_.size() == 1; }
  uint32_t Size() const { return uint32_t(heap_.size() - 1); }
  // The id of least key, and its key; the heap must not be empty.
  uint32_t Top() const { return heap_[1].id; }
  const Key& TopKey() const { return heap_[1].key; }
  const Key& KeyOf(uint32_t id) const { return heap_[positions_[id]].key; }

  // Hints that memory will soon be read: a caller about to change many keys asks for their places, then for their
  // elements with the parent and children that a new key may move them to, so that the memory is fetched side by
  // side. An id not in the heap asks for the unused first element. The hints take no branch, since where an element
  // stands is a coin toss to the processor.
  void PrefetchPlace(uint32_t id) const { qlxPrefetch(&positions_[id]); }
  void PrefetchElement(uint32_t id) const {
    const uint32_t at = positions_[id];
    qlxPrefetch(&heap_[at]);
    qlxPrefetch(&heap_[at / 2]);
    qlxPrefetch(&heap_[std::min(2 * at, Size())]);
  }

  // `id` must not be in the heap.
  void Insert(const Key& key, uint32_t id) {
    if (!(key == key)) ordered_ = false;
    heap_.push_back({key, id});
    siftUp(Size(), {key, id});
  }

  // The id of least key, taken out; the heap must not be empty.
  uint32_t Pop() {
    const uint32_t id = heap_[1].id;
    take(1);
    return id;
  }

  // `id` must be in the heap.
  void Remove(uint32_t id) { take(positions_[id]); }

  // Gives `id`, which must be in the heap, a new key and moves it to its place.
  void Reinsert(uint32_t id, const Key& key) {
    const uint32_t at = positions_[id];
    const Element moving{key, id};
    if (!(key == key)) ordered_ = false;
    if (!ordered_) {
      siftDown(siftUp(at, moving), moving);
      return;
    }
    // While every key compares with every other, each element is at least its parent, so a key that grows cannot
    // pass its parent and one that shrinks cannot pass its children: only one of the two sifts can move it.
    const Key old = heap_[at].key;
    if (key < old) {
      siftUp(at, moving);
    } else if (old < key) {
      siftDown(at, moving);
    } else {
      heap_[at].key = key;
    }
  }

 private:
  // Keys and ids only, so that sifting moves as few bytes as it can.
  struct Element {
    Key key;
    uint32_t id;
  };
  static_assert(sizeof(Element) == 8, "eight elements a cache line");

  void take(uint32_t at) {
    positions_[heap_[at].id] = 0;
    const Element last = heap_.back();
    heap_.pop_back();
    if (at == heap_.size()) return;
    siftDown(siftUp(at, last), last);
  }

  // The sifts take the element that moves, which stands at `at`, and write it where it stops; the hole it leaves
  // travels, so that each step moves one element.

  // Moves the element up while its key is strictly below its parent's; answers where it stops.
  uint32_t siftUp(uint32_t at, const Element moving) {
    while (at > 1) {
      const uint32_t parent = at / 2;
      if (!(moving.key < heap_[parent].key)) break;
      heap_[at] = heap_[parent];
      positions_[heap_[at].id] = at;
      at = parent;
    }
    heap_[at] = moving;
    positions_[moving.id] = at;
    return at;
  }

  // Moves the element down to the lesser child while that is below it; of equal children the right one is taken.
  void siftDown(uint32_t at, const Element moving) {
    const uint32_t n = Size();
    for (;;) {
      const uint32_t left = 2 * at, right = left + 1;
      if (left > n) break;
      qlxPrefetch(&heap_[std::min(8 * at, n)]);
      // Which child is taken is a coin toss to the processor, so it is counted rather than branched on.
      uint32_t next = left;
      if (right <= n) next += uint32_t(!(heap_[left].key < heap_[right].key));
      if (!(heap_[next].key < moving.key)) break;
      heap_[at] = heap_[next];
      positions_[heap_[at].id] = at;
      at = next;
    }
    heap_[at] = moving;
    positions_[moving.id] = at;
  }

  // heap_[0] is unused; the allocation starts on a cache line.
  std::vector<Element, QLXLargePageAllocator<Element>> heap_;
  std::vector<uint32_t> positions_;  // per id, where it stands, 0 when it is not in the heap
  // False once a key that compares with nothing (a NaN) has entered: then the heap's order no longer holds between
  // every parent and child, and a changed key is sifted both ways, as it always was.
  bool ordered_ = true;
};

}  // namespace ruvi
