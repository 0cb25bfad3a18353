/*
 * Collects blocks in a map keyed by priority, then drains it from the front, so the map's own
 * order decides which group goes next. All appending comes before the first GetNextBlock; Clear
 * makes the queue ready for appending again.
 */
#include "3d/worldfile/layout/priority_queue.h"

#include "3d/base/blocks/bit_stream.h"
#include "3d/base/blocks/block_types.h"

namespace ruvi {

QLXRESULT CQLXBlockPriorityQueue::Clear() {
  groups_.clear();
  started_ = markerSent_ = false;
  next_ = 0;
  return qlx::kOk;
}

QLXRESULT CQLXBlockPriorityQueue::AppendBlock(QLXDataBlock* block) {
  if (started_) return qlx::kFailed;
  if (!block) return qlx::kNullPointer;
  groups_[block->GetPriority()].emplace_back(block);
  return qlx::kOk;
}

QLXRESULT CQLXBlockPriorityQueue::GetNextBlock(Ref<QLXDataBlock>* out) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  if (groups_.empty()) return qlx::kQueueEmpty;
  started_ = true;
  auto group = groups_.begin();
  if (!markerSent_) {
    CQLXBitStream marker;
    marker.WriteU32(group->first);
    if (const QLXRESULT made = marker.GetDataBlock(out); qlxFailed(made)) return made;
    (*out)->SetBlockType(block::kPriorityMarker);
    markerSent_ = true;
    if (!group->second.empty()) return qlx::kOk;
  } else {
    *out = std::move(group->second[next_++]);
  }
  // Blocks A and B of priority 0 and C of priority 5 come out as marker 0, A, B, marker 5, C;
  // kLastBlock arrives together with C, not after it.
  if (next_ >= group->second.size()) {
    groups_.erase(group);
    markerSent_ = false;
    next_ = 0;
  }
  return groups_.empty() ? qlx::kLastBlock : qlx::kOk;
}

QLXRESULT CQLXBlockPriorityQueue::Copy(Ref<QLXDataBlockQueue>*) { return qlx::kNotSupported; }

}  // namespace ruvi
