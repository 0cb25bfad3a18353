/*
 * Each author vertex has a list sized in advance and a count of the pairs filled in: the list's
 * size is its room, the count its use. Allocate comes first, then AllocateEntries for a vertex,
 * then AddEntry.
 */
#include "3d/mesh/group/vertex_map.h"

#include "3d/mesh/support/allocation.h"

namespace ruvi {

QLXRESULT QLXVertexMap::Allocate(uint32_t count) {
  counts_ = {};
  entries_ = {};
  if (count > kMaxCount) return qlx::kOutOfMemory;
  if (qlxAllocated([&] {
        counts_.resize(count);
        entries_.resize(count);
      }))
    return qlx::kOk;
  counts_ = {};
  entries_ = {};
  return qlx::kOutOfMemory;
}

QLXRESULT QLXVertexMap::AllocateEntries(uint32_t author, uint32_t count) {
  if (author >= entries_.size()) return qlx::kOutOfRange;
  if (count > kMaxCount) return qlx::kOutOfMemory;
  // An oversized request has returned by now with the old pairs intact; from here on they are
  // gone, and a failed allocation leaves the vertex without room.
  counts_[author] = 0;
  std::vector<QLXVertexMapEntry>& entries = entries_[author];
  entries = {};
  return qlxAllocated([&] { entries.resize(count); }) ? qlx::kOk : qlx::kOutOfMemory;
}

QLXRESULT QLXVertexMap::AddEntry(uint32_t author, uint32_t mesh, uint32_t vertex) {
  // With room for 2 pairs, a third is refused rather than growing the list.
  if (author >= entries_.size() || counts_[author] >= entries_[author].size()) return qlx::kOutOfRange;
  entries_[author][counts_[author]++] = {mesh, vertex};
  return qlx::kOk;
}

const QLXVertexMapEntry* QLXVertexMap::GetEntries(uint32_t author) const {
  return author < entries_.size() ? entries_[author].data() : nullptr;
}

QLXRESULT QLXVertexMapGroup::Allocate(uint32_t count) {
  maps_ = {};
  if (count > kMaxCount) return qlx::kOutOfMemory;
  if (qlxAllocated([&] { maps_.resize(count); })) return qlx::kOk;
  maps_ = {};
  return qlx::kOutOfMemory;
}

}  // namespace ruvi
