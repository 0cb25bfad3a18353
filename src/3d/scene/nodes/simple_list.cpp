/*
 * Keeps an array of positions beside a count of filled ones. Initialize must come first, as Add
 * and Copy refuse an array without positions and Set has none to write to. Add fills the position
 * at the count and grows the array when none is left, while Set never grows it.
 */
#include "3d/scene/nodes/simple_list.h"

#include <new>

namespace ruvi {

QLXRESULT CQLXSimpleList::Initialize(uint32_t count) {
  if (count == 0) return qlx::kOutOfRange;
  if (!items_.empty()) return qlx::kWrongState;
  try {
    items_.resize(count);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

QLXRESULT CQLXSimpleList::Add(QLXUnknown* item, uint32_t* index) {
  if (items_.empty()) return qlx::kNotInitialised;
  if (!item || !index) return qlx::kNullPointer;
  if (count_ >= items_.size()) {
    try {
      // Half as much again, with one more so that small counts grow too: 1 gives 2, 4 gives 7.
      items_.resize(size_t{count_} + count_ / 2 + 1);
    } catch (const std::bad_alloc&) {
      return qlx::kOutOfMemory;
    }
  }
  items_[count_] = item;
  *index = count_++;
  return qlx::kOk;
}

QLXRESULT CQLXSimpleList::Delete(uint32_t index) {
  if (index >= items_.size()) return qlx::kOutOfRange;
  if (index >= count_) return qlx::kOutOfRange;
  // Held to the end, so that the list's own reference goes only once the array and count are
  // settled.
  const Ref<QLXUnknown> gone = std::move(items_[index]);
  uint32_t at = index;
  for (; at + 1 < items_.size() && at + 1 < count_ && items_[at + 1]; ++at) items_[at] = std::move(items_[at + 1]);
  items_[at] = nullptr;
  --count_;
  return qlx::kOk;
}

QLXRESULT CQLXSimpleList::Get(uint32_t index, Ref<QLXUnknown>* out) {
  if (index >= items_.size()) return qlx::kOutOfRange;
  if (!out) return qlx::kNullPointer;
  *out = items_[index];
  return qlx::kOk;
}

QLXRESULT CQLXSimpleList::Set(uint32_t index, QLXUnknown* item) {
  if (index >= items_.size()) return qlx::kOutOfRange;
  if (!item) return qlx::kNullPointer;
  // Replacing an item leaves the count alone; only filling an empty position raises it.
  if (!items_[index]) ++count_;
  items_[index] = item;
  return qlx::kOk;
}

QLXRESULT CQLXSimpleList::GetCount(uint32_t* count) {
  if (!count) return qlx::kNullPointer;
  *count = count_;
  return qlx::kOk;
}

QLXRESULT CQLXSimpleList::Copy(QLXSimpleList* destination) {
  if (items_.empty()) return qlx::kNotInitialised;
  if (!destination) return qlx::kNullPointer;
  for (uint32_t at = 0; at < count_ && at < items_.size(); ++at) {
    uint32_t index = 0;
    if (const QLXRESULT result = destination->Add(items_[at].get(), &index); qlxFailed(result)) return result;
  }
  return qlx::kOk;
}

}  // namespace ruvi
