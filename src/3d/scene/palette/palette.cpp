/*
 * Hands out ids for named entries and keeps four structures in step: the entries, the table of
 * names, the index from object to ids and the bits of ids that hold an object. Unused entries form
 * a list through freeLink, headed by nextFree_ and ending one past the highest id; Add takes from
 * its head and DeleteById puts back there. Names go through indexAdd and indexRemove, and objects
 * through setObject, so that the indexes follow. Initialize must succeed before entries can be
 * added, and entry 0 yields only while defaultAccess_ is set.
 */
#include "3d/scene/palette/palette.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

#include "platform/text/text.h"

namespace ruvi {

namespace {
constexpr uint32_t kMinimumBuckets = 50;
std::string folded(const std::string& name) { return txt_FoldCase(name); }
}  // namespace

// Default access lets the loop delete entry 0 as well, and repeating the call brings a use count
// down to zero.
CQLXPalette::~CQLXPalette() {
  defaultAccess_ = true;
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    while (entries_[id].useCount > 0 && DeleteById(id) == qlx::kOk) {
    }
  }
  defaultAccess_ = false;
}

QLXRESULT CQLXPalette::Initialize(uint32_t size, uint32_t grow) {
  ++changes_;
  growthStep_ = grow;
  if (initialised()) return qlx::kWrongState;
  if (size == 0) return qlx::kOutOfRange;
  try {
    // One more than asked for, because id 0 is set aside for the default entry.
    entries_.resize(size_t{size} + 1);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  // With size 3 the links run 1, 2, 3, 4; once ids 1 to 3 are taken, nextFree_ is 4, one past the
  // highest id, which tells Add to grow.
  for (uint32_t id = 0; id < entries_.size(); ++id) entries_[id].freeLink = id + 1;
  entryCount_ = 0;
  nextFree_ = 1;
  names_.reserve(size >= kMinimumBuckets ? size * 3 / 5 : kMinimumBuckets);
  return qlx::kOk;
}

bool CQLXPalette::indexAdd(const std::string& name, uint32_t id) {
  const std::string key = folded(name);
  if (!names_.add(id, name, key)) return false;
  // NumberedRun does not count names held by the default entry, so a name arriving there shortens
  // its run.
  if (id == 0) cutRun(key);
  return true;
}

void CQLXPalette::indexRemove(uint32_t id) {
  // The name is copied because the table's view of it does not outlast the erase that follows.
  cutRun(std::string(names_.folded(id)));
  names_.erase(id);
}

// With a run of 5 kept for "box", losing "box3" cuts it to 2. Numbers with a leading zero are
// passed over, as NumberedRun never forms them, which also keeps number - 1 from wrapping; nine
// digits at most fit 32 bits.
void CQLXPalette::cutRun(const std::string& foldedName) {
  if (runs_.empty()) return;
  const size_t digits = foldedName.find_last_not_of("0123456789") + 1;
  if (digits == foldedName.size() || foldedName[digits] == '0' || foldedName.size() - digits > 9) return;
  const auto run = runs_.find(foldedName.substr(0, digits));
  if (run == runs_.end()) return;
  const auto number = static_cast<uint32_t>(std::stoul(foldedName.substr(digits)));
  run->second = std::min(run->second, number - 1);
}

uint32_t CQLXPalette::NumberedRun(const std::string& prefix) {
  if (!initialised()) return 0;
  const std::string key = folded(prefix);
  uint32_t& run = runs_[key];
  // The search resumes after the kept run: with 2 kept and "box3" and "box4" added since, it tries
  // 3, 4 and 5 and answers 4.
  for (uint32_t id = 0; Find(key + std::to_string(run + 1), &id) == qlx::kOk && id != 0;) ++run;
  return run;
}

bool CQLXPalette::grow() {
  const size_t length = entries_.size();
  const size_t wanted = growthStep_ != 0 ? length + growthStep_ : 2 * length;
  // If memory does not allow the full step, a single further entry is tried before giving up.
  for (const size_t size : {wanted, length + 1}) {
    if (size > UINT32_MAX) continue;
    try {
      entries_.resize(size);
    } catch (const std::bad_alloc&) {
      continue;
    }
    // The old end of the free list already points at the first new id, so only the new entries
    // need links.
    for (size_t id = length; id < size; ++id) entries_[id].freeLink = static_cast<uint32_t>(id + 1);
    return true;
  }
  return false;
}

QLXRESULT CQLXPalette::Add(const std::string& name, uint32_t* id) {
  // Counted before the arguments are checked, so a refused call also makes readers of changes()
  // look again.
  ++changes_;
  if (!id) return defaultAccess_ ? qlx::kNullPointer : qlx::kDefaultEntry;
  if (!initialised()) return qlx::kNotInitialised;
  std::string used = name;
  uint32_t found = 0;
  if (!copyNaming_) {
    if (Find(name, &found) == qlx::kOk) {
      *id = found;
      return qlx::kNameAlreadyPresent;
    }
  } else {
    // The number starts at this session's counter and rises past names in use: if "box-copy1" is
    // present, "box" becomes "box-copy2".
    for (uint32_t number = copyCounter_;; ++number) {
      used = name + "-copy" + std::to_string(number);
      if (Find(used, &found) != qlx::kOk) break;
    }
  }
  if (nextFree_ == highestId() + 1 && !grow()) return qlx::kOutOfMemory;
  const uint32_t taken = nextFree_;
  // The name goes in before the entry or free list is touched, so a refusal here leaves the id
  // free.
  if (!indexAdd(used, taken)) return qlx::kOutOfMemory;
  Entry& entry = entries_[taken];
  setObject(taken, nullptr);
  entry.useCount = 1;
  nextFree_ = entry.freeLink;
  ++entryCount_;
  *id = taken;
  return qlx::kOk;
}

QLXRESULT CQLXPalette::Find(const std::string& name, uint32_t* id) {
  if (!id) return qlx::kNullPointer;
  if (!initialised()) return qlx::kNotInitialised;
  const std::optional<uint32_t> found = names_.find(folded(name));
  *id = found.value_or(0);
  return found ? qlx::kOk : qlx::kNotFound;
}

QLXRESULT CQLXPalette::FindByResourcePtr(const QLXUnknown* object, uint32_t* id) {
  if (!initialised()) return qlx::kNotInitialised;
  if (!object || !id) return qlx::kNullPointer;
  if (const QLXIdList* found = objects_.find(object); found && !found->empty()) {
    *id = found->lowest();
    return qlx::kOk;
  }
  *id = 0;
  return qlx::kNotFound;
}

void CQLXPalette::appendIdsHolding(const QLXUnknown* object, std::vector<uint32_t>& ids) const {
  if (const QLXIdList* found = objects_.find(object)) {
    found->each([&](uint32_t id) { ids.push_back(id); });
  }
}

std::vector<uint32_t> CQLXPalette::heldIds() const {
  std::vector<uint32_t> ids;
  ids.reserve(heldCount_);
  for (size_t word = 0; word < held_.size(); ++word) {
    // Each round takes the lowest set bit and clears it: word 1 with bits 0 and 2 set gives ids 64
    // and 66.
    for (uint64_t bits = held_[word]; bits; bits &= bits - 1) {
      ids.push_back(static_cast<uint32_t>(word * 64 + std::countr_zero(bits)));
    }
  }
  return ids;
}

void CQLXPalette::setHeld(uint32_t id, bool held) {
  const size_t word = id / 64;
  const uint64_t bit = uint64_t{1} << (id % 64);
  if (word >= held_.size()) {
    if (!held) return;
    held_.resize(std::max(word + 1, held_.size() * 2));
  }
  // The flip and the count below are right only for a real change, so an unchanged bit ends the
  // call here.
  if (bool(held_[word] & bit) == held) return;
  held_[word] ^= bit;
  held ? ++heldCount_ : --heldCount_;
}

void CQLXPalette::setObject(uint32_t id, Ref<QLXUnknown> object) {
  Ref<QLXUnknown>& held = entries_[id].object;
  if (held == object) return;
  // Both index changes need the old pointer still in the entry, so they come before the exchange.
  if (held) objects_.erase(held.get(), id);
  if (object) objects_.add(object.get(), id);
  setHeld(id, bool(object));
  // The old object may reach back into this palette while it goes, so it goes once the entry holds the new one.
  const Ref<QLXUnknown> old = std::exchange(held, std::move(object));
}

QLXRESULT CQLXPalette::GetName(uint32_t id, std::string* out) {
  if (id > highestId() || !initialised() || !named(id)) return qlx::kOutOfRange;
  if (!out) return qlx::kNullPointer;
  *out = names_.name(id);
  return qlx::kOk;
}

QLXRESULT CQLXPalette::GetPaletteSize(uint32_t* count) {
  if (!count) return qlx::kNullPointer;
  if (!initialised()) return qlx::kNotInitialised;
  *count = entryCount_;
  return qlx::kOk;
}

QLXRESULT CQLXPalette::DeleteByName(const std::string& name) {
  if (!initialised()) return qlx::kNotInitialised;
  uint32_t id = 0;
  const QLXRESULT result = Find(name, &id);
  return qlxFailed(result) ? result : DeleteById(id);
}

QLXRESULT CQLXPalette::DeleteById(uint32_t id) {
  ++changes_;
  if (!initialised()) return qlx::kNotInitialised;
  if (id > highestId()) return qlx::kOutOfRange;
  Entry& entry = entries_[id];
  if (!named(id)) return qlx::kOutOfRange;
  if (id == 0 && !defaultAccess_) return qlx::kDefaultEntry;
  if (--entry.useCount > 0) return qlx::kOk;
  indexRemove(id);
  // The object may reach back into this palette while it goes.
  const Ref<QLXUnknown> object = entry.object;
  // The copy above keeps the object alive until the return, so if that is its last reference it
  // goes after the free list and count are settled.
  setObject(id, nullptr);
  entries_[id].freeLink = nextFree_;
  nextFree_ = id;
  --entryCount_;
  return qlx::kOk;
}

QLXRESULT CQLXPalette::GetResourcePtr(uint32_t id, Ref<QLXUnknown>* out) {
  if (id > highestId()) return qlx::kOutOfRange;
  if (!out) return qlx::kNullPointer;
  if (!initialised()) return qlx::kNotInitialised;
  if (!named(id)) return qlx::kOutOfRange;
  *out = entries_[id].object;
  return *out ? qlx::kOk : qlx::kPaletteEntryEmpty;
}

// A null object empties the entry but leaves its name and id in use.
QLXRESULT CQLXPalette::SetResourcePtr(uint32_t id, QLXUnknown* object) {
  ++changes_;
  if (!initialised()) return qlx::kNotInitialised;
  if (id > highestId() || !named(id)) return qlx::kOutOfRange;
  if (id == 0 && !defaultAccess_) return qlx::kDefaultEntry;
  setObject(id, Ref<QLXUnknown>(object));
  return qlx::kOk;
}

// With ids 1 and 3 in use and no default entry, they become 0 and 1. The map has a place for each
// old id and holds 0 for unused ones too, so a 0 in it does not prove that the entry existed.
QLXRESULT CQLXPalette::Compact(std::vector<uint32_t>* map) {
  ++changes_;
  if (!map) return qlx::kNullPointer;
  if (!initialised()) return qlx::kNotInitialised;
  if (entryCount_ == 0) return qlx::kOutOfRange;
  std::vector<uint32_t> ids(entries_.size(), 0);
  std::deque<Entry> old = std::move(entries_);
  entries_.clear();
  const uint32_t count = entryCount_;
  // Initialize refuses a palette that has entries, which is why they were moved out. When it runs
  // out of memory it has not yet reset the count or the free list, so putting the entries back
  // restores the palette.
  if (const QLXRESULT result = Initialize(count, growthStep_); qlxFailed(result)) {
    entries_ = std::move(old);
    return result;
  }
  QLXNameTable oldNames = std::exchange(names_, QLXNameTable{});
  names_.reserve(count);
  // These still speak of old ids and are rebuilt by setObject in the loop.
  objects_.clear();
  held_.clear();
  heldCount_ = 0;
  nextFree_ = 0;
  uint32_t next = 0;
  for (uint32_t at = 0; at < old.size(); ++at) {
    Entry& moving = old[at];
    if (!oldNames.holds(at)) continue;
    Entry& target = entries_[next];
    indexAdd(std::string(oldNames.name(at)), next);
    setObject(next, std::move(moving.object));
    target.useCount = moving.useCount;
    target.freeLink = next + 1;
    ids[at] = next;
    nextFree_ = ++next;
    ++entryCount_;
  }
  *map = std::move(ids);
  return qlx::kOk;
}

template <class F>
QLXRESULT CQLXPalette::withDefaultAccess(F&& change) {
  defaultAccess_ = true;
  const QLXRESULT result = change();
  defaultAccess_ = false;
  return result;
}

QLXRESULT CQLXPalette::SetDefault(const std::string& name) {
  if (!initialised()) return qlx::kNotInitialised;
  // The result is dropped because there may be no default entry yet.
  withDefaultAccess([&] { return DeleteById(0); });
  if (!indexAdd(name, 0)) return qlx::kOutOfMemory;
  Entry& entry = entries_[0];
  setObject(0, nullptr);
  entry.useCount += 1;
  // Deleting entry 0 put it on the free list, and it must leave before Add can hand it out. If it
  // is not at the head, the entry linking to it is made to skip it: 5, 0, 7 becomes 5, 7.
  if (nextFree_ == 0) {
    nextFree_ = entry.freeLink;
  } else {
    for (uint32_t at = nextFree_; at <= highestId(); at = entries_[at].freeLink) {
      if (entries_[at].freeLink == 0) {
        entries_[at].freeLink = entry.freeLink;
        break;
      }
    }
  }
  ++entryCount_;
  return qlx::kOk;
}

// Entry 0 must have been named by SetDefault first, or SetResourcePtr answers kOutOfRange.
QLXRESULT CQLXPalette::SetDefaultResourcePtr(QLXUnknown* object) {
  ++changes_;
  if (!initialised()) return qlx::kNotInitialised;
  if (!object) return qlx::kNullPointer;
  return withDefaultAccess([&] { return SetResourcePtr(0, object); });
}

QLXRESULT CQLXPalette::DeleteDefault() {
  ++changes_;
  if (!initialised()) return qlx::kNotInitialised;
  return withDefaultAccess([&] { return DeleteById(0); });
}

QLXRESULT CQLXPalette::First(uint32_t* id) {
  if (!id) return qlx::kNullPointer;
  *id = 0;
  if (highestId() == 0 || entryCount_ == 0) return qlx::kPaletteEnd;
  for (uint32_t at = 0; at <= highestId(); ++at) {
    if (named(at)) {
      *id = at;
      return qlx::kOk;
    }
  }
  return qlx::kPaletteEnd;
}

QLXRESULT CQLXPalette::Last(uint32_t* id) {
  if (!id) return qlx::kNullPointer;
  *id = 0;
  if (highestId() == 0 || entryCount_ == 0) return qlx::kPaletteEnd;
  // Testing before the decrement lets the unsigned counter reach id 0 and stop without wrapping.
  for (uint32_t at = highestId() + 1; at-- > 0;) {
    if (named(at)) {
      *id = at;
      return qlx::kOk;
    }
  }
  return qlx::kPaletteEnd;
}

// The id passed in need not be in use, so a walk can go on after its current entry was deleted. At
// the end the id keeps its value.
QLXRESULT CQLXPalette::Next(uint32_t* id) {
  if (!id) return qlx::kNullPointer;
  if (highestId() == 0 || *id >= highestId()) return qlx::kPaletteEnd;
  for (uint32_t at = *id + 1; at <= highestId(); ++at) {
    if (named(at)) {
      *id = at;
      return qlx::kOk;
    }
  }
  return qlx::kPaletteEnd;
}

QLXRESULT CQLXPalette::Previous(uint32_t* id) {
  if (!id) return qlx::kNullPointer;
  if (highestId() == 0 || *id == 0) {
    *id = 0;
    return qlx::kPaletteEnd;
  }
  // An id beyond the table is brought down to one past the highest, so that the search starts at
  // the last entry.
  for (uint32_t at = std::min(*id, highestId() + 1); at-- > 0;) {
    if (named(at)) {
      *id = at;
      return qlx::kOk;
    }
  }
  return qlx::kPaletteEnd;
}

// Each session starts its numbers one higher than the session before; ending one leaves the
// counter as it is.
QLXRESULT CQLXPalette::BeginCopyNaming() {
  copyNaming_ = true;
  ++copyCounter_;
  return qlx::kOk;
}

QLXRESULT CQLXPalette::EndCopyNaming() {
  copyNaming_ = false;
  return qlx::kOk;
}

QLXRESULT CQLXPalette::GetCopyNaming(bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = copyNaming_;
  return qlx::kOk;
}

}  // namespace ruvi
