// What bringing a node's world matrix up to date reads and writes, kept for every node in one dense store, apart
// from the rest of the node. A frame brings thousands of world matrices up to date one after another; over the
// store, laid out in tree order, that walk reads memory in sequence instead of reaching into each node object.
// Each node keeps the index of its own slot. Slots never move when others are added or let go of (the store grows
// by whole chunks); they move only when a tree order arranges them, which is done only as a frame starts to bring
// its world matrices up to date. The address of a world matrix handed out shows the node's world matrix until it
// is made again (it then shows the previous one), and holds no longer than until the next frame starts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "3d/base/sg_matrix.h"

namespace ruvi {

class CQLXNode;

// What a walk checks of every node, four to a cache line.
struct QLXNodeStamps {
  uint32_t validated = 0;     // the change count when the world matrix was last found up to date
  uint32_t change = 0;        // the latest change that concerns the node: its own, or its parent's as last seen
  uint32_t worldVersion = 0;  // the change that the world matrix was made for
  // Which of the two world matrices is the world matrix; not a byte, whose writes the compiler must take as writes to
  // anything, so that a walk would read its own lists again after each node.
  uint16_t current = 0;
  bool firstWorldPending = true;
  bool localTaken = false;  // whether the local matrix of the state is the node's since its last change
};

static_assert(sizeof(QLXNodeStamps) == 16);

// Each matrix fills one cache line of its own. The world matrix and the one before it take turns in two places, so
// that a new world matrix is written once rather than the last one copied first.
struct alignas(64) QLXNodeMatrices {
  QLXSGMatrix local;  // what the world matrix is made from: the node's local matrix as last taken
  std::array<QLXSGMatrix, 2> worlds;
};

// One node of a walk over the store: where its state lies and where its parent's does, good until the next
// arrangement.
struct QLXWalkStep {
  QLXNodeStamps* stamps;
  QLXNodeMatrices* matrices;
  // Null for no parent; kAskTheNode for a node brought up to date through its own object.
  const QLXNodeStamps* parentStamps;
  const QLXNodeMatrices* parentMatrices;
  CQLXNode* owner;

  static const QLXNodeStamps* const kAskTheNode;
};

class QLXNodeStore {
 public:
  // The one store of all nodes: the engine works on one thread at a time, as its change counts do. It is never
  // destroyed, so that nodes let go of at the end of the process still find it.
  static QLXNodeStore& shared();

  // A slot of fresh state for `owner`.
  uint32_t allocate(CQLXNode* owner);
  void release(uint32_t slot);
  QLXNodeStamps& stamps(uint32_t slot) { return chunk(slot).stamps[slot & kChunkMask]; }
  QLXNodeMatrices& matrices(uint32_t slot) { return chunk(slot).matrices[slot & kChunkMask]; }
  CQLXNode* owner(uint32_t slot) { return chunk(slot).owners[slot & kChunkMask]; }
  const QLXSGMatrix& world(uint32_t slot) { return matrices(slot).worlds[stamps(slot).current]; }
  const QLXSGMatrix& previousWorld(uint32_t slot) { return matrices(slot).worlds[stamps(slot).current ^ 1]; }
  // The world matrix as it is becomes the previous one too.
  void keepWorld(uint32_t slot) {
    auto& worlds = matrices(slot).worlds;
    const uint16_t current = stamps(slot).current;
    worlds[current ^ 1] = worlds[current];
  }

  // How many times slots have been moved: slot indices kept from before are stale once this changes.
  uint64_t arrangements() const { return arrangements_; }
  // How many times the slots of `nodes` go back where the next one lies before the last one.
  static size_t descents(std::span<CQLXNode* const> nodes);
  // Moves the states of `nodes` over the slots they hold so that their slots ascend in the order given. A node
  // given twice leaves everything where it is.
  void arrange(std::span<CQLXNode* const> nodes);
  // Numbers the change stamps of every node afresh, from 1 up, keeping which of any two is the newer and which are
  // the same; `now`, the latest change, counts as a stamp. Answers what `now` becomes, the greatest of them.
  uint32_t renumberChanges(uint32_t now);

 private:
  static constexpr uint32_t kChunkBits = 8;
  static constexpr uint32_t kChunkMask = (1u << kChunkBits) - 1;
  struct Chunk {
    std::array<QLXNodeStamps, kChunkMask + 1> stamps;
    std::array<QLXNodeMatrices, kChunkMask + 1> matrices;
    std::array<CQLXNode*, kChunkMask + 1> owners;
  };
  Chunk& chunk(uint32_t slot) { return *chunks_[slot >> kChunkBits]; }

  std::vector<std::unique_ptr<Chunk>> chunks_;
  uint32_t used_ = 0;             // slots ever handed out
  std::vector<uint32_t> free_;    // slots let go of, handed out again first
  std::vector<uint32_t> sorted_;  // kept between arrangements for their storage
  std::vector<std::pair<QLXNodeStamps, CQLXNode*>> movingStamps_;
  std::vector<QLXNodeMatrices> movingMatrices_;
  std::vector<uint32_t> changes_;  // kept between renumberings for their storage
  uint64_t arrangements_ = 0;
};

}  // namespace ruvi
