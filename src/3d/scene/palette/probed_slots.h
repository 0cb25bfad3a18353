// The slots of a palette's tables of names and of objects. The slots lie in one array and a key sits at its hash's
// slot or a few after it, so that asking for a key that a table of many thousand keys does not hold, as every new
// name does, reads one line of memory, where a table of linked nodes reads two or three nodes from anywhere in it. A
// slot keeps half of its key's hash, which places it, so that growing reads only the slots; what the slot stands for
// is its table's own.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace ruvi {

struct QLXProbedSlot {
  uint32_t tag = 0;    // the hash's high half: its top bits are the slot's home
  uint32_t value = 0;  // the table's index + 1; 0 for an empty slot
};

class QLXProbedSlots {
 public:
  bool empty() const { return slots_.empty(); }
  size_t size() const { return slots_.size(); }
  QLXProbedSlot& operator[](size_t at) { return slots_[at]; }
  const QLXProbedSlot& operator[](size_t at) const { return slots_[at]; }
  size_t home(uint32_t tag) const { return static_cast<size_t>(uint64_t{tag} << 32 >> (64 - bits_)); }
  size_t after(size_t at) const { return (at + 1) & (slots_.size() - 1); }

  // Puts the slot in the first empty one from its home on.
  void place(QLXProbedSlot slot) {
    size_t at = home(slot.tag);
    while (slots_[at].value != 0) at = after(at);
    slots_[at] = slot;
  }

  // To so many slots, a power of two.
  void grow(size_t size) {
    std::vector<QLXProbedSlot> old(size, QLXProbedSlot{});
    old.swap(slots_);
    bits_ = std::countr_zero(size);
    for (const QLXProbedSlot slot : old) {
      if (slot.value != 0) place(slot);
    }
  }

  // Empties the slot and moves back any slot after it whose key would no longer be found past the hole.
  void vacate(size_t hole) {
    for (size_t at = after(hole); slots_[at].value != 0; at = after(at)) {
      const size_t wanted = home(slots_[at].tag);
      // The key may move back to the hole unless its home lies after the hole, up to where it is now.
      const bool stays = hole <= at ? (wanted > hole && wanted <= at) : (wanted > hole || wanted <= at);
      if (!stays) {
        slots_[hole] = slots_[at];
        hole = at;
      }
    }
    slots_[hole] = QLXProbedSlot{};
  }

  void clear() { std::fill(slots_.begin(), slots_.end(), QLXProbedSlot{}); }

 private:
  std::vector<QLXProbedSlot> slots_;
  int bits_ = 0;  // slots_ holds 2^bits_ slots
};

}  // namespace ruvi
