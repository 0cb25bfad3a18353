// A palette's names: each id's name as it was given and as it is found, folded to one case, and an index from the
// folded name to the ids under it, the latest last. A deleted object leaves its name and id in the palette for good,
// so that a world which makes and deletes objects under new names holds more names with every one: each costs its
// characters in one block, a place in a table of ids and a slot of the index, some twenty bytes beside the
// characters, where a string and a list of its own took well over a hundred. A name that goes leaves a hole in the
// block, which is written again without its holes once they fill half of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "3d/scene/palette/probed_slots.h"

namespace ruvi {

class QLXNameTable {
 public:
  // Puts the name under the id, which holds none, as the latest of its folded form; false when the block of names
  // cannot take it.
  bool add(uint32_t id, std::string_view name, std::string_view folded);
  // Takes out the id's name.
  void erase(uint32_t id);
  bool holds(uint32_t id) const { return id < at_.size() && at_[id] != kNone; }
  // The name as given, and folded; both stay valid until the table next changes.
  std::string_view name(uint32_t id) const;
  std::string_view folded(uint32_t id) const;
  // The latest id put under the folded name.
  std::optional<uint32_t> find(std::string_view folded) const;
  void clear();
  // Room for so many names in the index without growing it.
  void reserve(size_t names);

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // A name's record in the block: its length as a number of 7-bit digits whose lowest bit tells whether a folded
  // form other than the name follows, the name, and then that folded form with its own length.
  struct Record {
    std::string_view name, folded;
    uint32_t size;  // the whole record's bytes
  };
  Record record(uint32_t offset) const;

  static uint64_t hashOf(std::string_view folded);
  static uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  // The slot of the folded name, or of the empty slot where it would go.
  size_t slotOf(std::string_view folded, uint32_t tag) const;
  // Writes the block again without the holes that names which went have left.
  void pack();

  std::string chars_;
  uint64_t holes_ = 0;
  // Each id's record in the block; kNone where the id holds no name.
  std::vector<uint32_t> at_;
  // Each slot holds the latest id under its key, + 1.
  QLXProbedSlots slots_;
  size_t keys_ = 0;
  // The earlier ids of a folded name that more than one id holds, the earliest first: a default entry may take a
  // name that another entry holds.
  std::unordered_map<std::string, std::vector<uint32_t>> earlier_;
};

}  // namespace ruvi
