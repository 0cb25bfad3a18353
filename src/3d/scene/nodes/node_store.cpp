/*
 * Hands out slots in fixed-size chunks, taking the most recently released one before a new one.
 * Arranging permutes states only among the slots their nodes already hold, so the states of other
 * nodes stay put. Renumbering reads the owner table to tell live slots from released ones.
 */
#include "3d/scene/nodes/node_store.h"

#include <algorithm>
#include <utility>

#include "3d/scene/nodes/node.h"

namespace ruvi {

namespace {
// Only its address counts, as a mark that differs from null and from any slot's stamps.
const QLXNodeStamps askTheNode;
}  // namespace

const QLXNodeStamps* const QLXWalkStep::kAskTheNode = &askTheNode;

QLXNodeStore& QLXNodeStore::shared() {
  static QLXNodeStore* const store = new QLXNodeStore;
  return *store;
}

uint32_t QLXNodeStore::allocate(CQLXNode* owner) {
  uint32_t slot = 0;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    // With 256 slots to a chunk, a used_ of 256 gives 1, equal to the size when one chunk exists,
    // so a second is added.
    if ((used_ >> kChunkBits) == chunks_.size()) chunks_.push_back(std::make_unique<Chunk>());
    slot = used_++;
  }
  stamps(slot) = QLXNodeStamps{};
  matrices(slot) = QLXNodeMatrices{};
  chunk(slot).owners[slot & kChunkMask] = owner;
  return slot;
}

void QLXNodeStore::release(uint32_t slot) {
  chunk(slot).owners[slot & kChunkMask] = nullptr;
  free_.push_back(slot);
}

size_t QLXNodeStore::descents(std::span<CQLXNode* const> nodes) {
  size_t count = 0;
  for (size_t at = 1; at < nodes.size(); ++at) count += nodes[at]->slot_ < nodes[at - 1]->slot_;
  return count;
}

void QLXNodeStore::arrange(std::span<CQLXNode* const> nodes) {
  sorted_.clear();
  for (CQLXNode* node : nodes) sorted_.push_back(node->slot_);
  std::sort(sorted_.begin(), sorted_.end());
  // Equal neighbours mean a repeated node; leaving here, before any write, keeps earlier slot
  // indices good.
  if (std::adjacent_find(sorted_.begin(), sorted_.end()) != sorted_.end()) return;
  movingStamps_.clear();
  movingMatrices_.clear();
  for (CQLXNode* node : nodes) {
    // Everything is copied out first, since a slot written below may hold the state of a node
    // still to come.
    movingStamps_.emplace_back(stamps(node->slot_), owner(node->slot_));
    movingMatrices_.push_back(matrices(node->slot_));
  }
  for (size_t index = 0; index < nodes.size(); ++index) {
    const uint32_t slot = sorted_[index];
    // Nodes in slots 9, 4, 7 get 4, 7, 9.
    nodes[index]->slot_ = slot;
    stamps(slot) = movingStamps_[index].first;
    chunk(slot).owners[slot & kChunkMask] = movingStamps_[index].second;
    matrices(slot) = movingMatrices_[index];
  }
  ++arrangements_;
}

uint32_t QLXNodeStore::renumberChanges(uint32_t now) {
  // A stamp becomes its rank among all the stamps, 0 (never changed) staying 0.
  changes_.assign({0, now});
  const auto liveStamps = [this](auto&& visit) {
    for (uint32_t slot = 0; slot < used_; ++slot) {
      if (owner(slot)) visit(stamps(slot));
    }
  };
  liveStamps([this](const QLXNodeStamps& s) {
    changes_.insert(changes_.end(), {s.validated, s.change, s.worldVersion});
  });
  std::sort(changes_.begin(), changes_.end());
  changes_.erase(std::unique(changes_.begin(), changes_.end()), changes_.end());
  // With stamps 0, 5, 90 and now 120, 90 becomes 2 and now 3.
  const auto rank = [this](uint32_t stamp) {
    return uint32_t(std::lower_bound(changes_.begin(), changes_.end(), stamp) - changes_.begin());
  };
  liveStamps([&rank](QLXNodeStamps& s) {
    s.validated = rank(s.validated);
    s.change = rank(s.change);
    s.worldVersion = rank(s.worldVersion);
  });
  return rank(now);
}

}  // namespace ruvi
