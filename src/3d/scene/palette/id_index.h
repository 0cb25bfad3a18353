// A palette's table of objects: each object to the ids that hold it, the latest last, over probed slots. The keys and
// their ids lie apart, in no order: the last fills the place of one taken out.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "3d/scene/palette/probed_slots.h"

namespace ruvi {

// The ids under one key, the latest last; nearly every key has one, which is kept in place.
class QLXIdList {
 public:
  bool empty() const { return count_ == 0; }
  uint32_t back() const { return last_; }
  uint32_t lowest() const {
    uint32_t lowest = last_;
    for (const uint32_t id : earlier_) lowest = std::min(lowest, id);
    return lowest;
  }
  void push_back(uint32_t id) {
    if (count_++ > 0) earlier_.push_back(last_);
    last_ = id;
  }
  // Takes out the latest occurrence of the id.
  void erase(uint32_t id) {
    if (count_ == 0) return;
    if (last_ == id) {
      --count_;
      if (!earlier_.empty()) last_ = earlier_.back(), earlier_.pop_back();
      return;
    }
    if (const auto at = std::find(earlier_.rbegin(), earlier_.rend(), id); at != earlier_.rend()) {
      earlier_.erase(std::next(at).base());
      --count_;
    }
  }
  template <class F>
  void each(F&& visit) const {
    for (const uint32_t id : earlier_) visit(id);
    if (count_) visit(last_);
  }

 private:
  uint32_t last_ = 0;
  uint32_t count_ = 0;
  std::vector<uint32_t> earlier_;
};

// Keys of type Key, asked for as View (a string is asked for by its characters).
template <class Key, class View = Key>
class QLXIdIndex {
 public:
  // The ids under the key; null when it has none.
  const QLXIdList* find(View key) const {
    if (records_.empty()) return nullptr;
    const uint64_t hash = hashOf(key);
    for (size_t at = slots_.home(tagOf(hash));; at = slots_.after(at)) {
      const QLXProbedSlot slot = slots_[at];
      if (slot.value == 0) return nullptr;
      const Record& record = records_[slot.value - 1];
      if (slot.tag == tagOf(hash) && record.hash == hash && View(record.key) == key) return &record.ids;
    }
  }

  // Adds the id as the latest under the key.
  void add(View key, uint32_t id) {
    const uint64_t hash = hashOf(key);
    if (!slots_.empty()) {
      for (size_t at = slots_.home(tagOf(hash));; at = slots_.after(at)) {
        const QLXProbedSlot slot = slots_[at];
        if (slot.value == 0) break;
        Record& record = records_[slot.value - 1];
        if (slot.tag == tagOf(hash) && record.hash == hash && View(record.key) == key) {
          record.ids.push_back(id);
          return;
        }
      }
    }
    if ((records_.size() + 1) * 2 > slots_.size()) slots_.grow(std::max<size_t>(16, slots_.size() * 2));
    records_.push_back({Key(key), hash, {}});
    records_.back().ids.push_back(id);
    slots_.place({tagOf(hash), static_cast<uint32_t>(records_.size())});
  }

  // Takes out the id's latest occurrence under the key, and the key once no id is left under it.
  void erase(View key, uint32_t id) {
    if (records_.empty()) return;
    const uint64_t hash = hashOf(key);
    size_t at = slots_.home(tagOf(hash));
    for (;; at = slots_.after(at)) {
      const QLXProbedSlot slot = slots_[at];
      if (slot.value == 0) return;
      const Record& record = records_[slot.value - 1];
      if (slot.tag == tagOf(hash) && record.hash == hash && View(record.key) == key) break;
    }
    const uint32_t index = slots_[at].value - 1;
    records_[index].ids.erase(id);
    if (!records_[index].ids.empty()) return;
    slots_.vacate(at);
    // The last record fills the hole, and its slot follows it.
    const uint32_t last = static_cast<uint32_t>(records_.size() - 1);
    if (index != last) {
      for (size_t from = slots_.home(tagOf(records_[last].hash));; from = slots_.after(from)) {
        if (slots_[from].value == last + 1) {
          slots_[from].value = index + 1;
          break;
        }
      }
      records_[index] = std::move(records_[last]);
    }
    records_.pop_back();
  }

  void clear() {
    records_.clear();
    slots_.clear();
  }

  // Room for so many keys without growing.
  void reserve(size_t keys) {
    if (keys * 2 > slots_.size()) slots_.grow(std::bit_ceil(std::max<size_t>(16, keys * 2)));
  }

 private:
  struct Record {
    Key key;
    uint64_t hash;
    QLXIdList ids;
  };

  // Pointers spread over the slots by their high bits after a multiplication.
  static uint64_t hashOf(View key) { return std::hash<View>{}(key)*0x9E3779B97F4A7C15ull; }
  static uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

  QLXProbedSlots slots_;
  std::vector<Record> records_;
};

}  // namespace ruvi
