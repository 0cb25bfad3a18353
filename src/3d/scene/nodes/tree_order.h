// The nodes of a tree in the order that its walks visit them, kept in a flat list between walks. A walk that
// follows the links from node to node must wait for each node before it knows the next; over the list, the next
// nodes are known ahead, so that reaching them overlaps. The list is made again when its root is another one or
// when any link of any tree has changed since it was made. Bringing world matrices up to date walks the nodes' states
// in the store rather than the nodes, and first lays the states out in the list's order when they lie far from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "3d/scene/nodes/node_store.h"

namespace ruvi {

class QLXNode;
class CQLXNode;

class QLXTreeOrder {
 public:
  // The chain from `root` in the order of QLXNode::forEachInChain: the root and everything below it, then its next
  // siblings and everything below them.
  std::span<CQLXNode* const> chain(QLXNode* root);
  // Brings every world matrix below `root`, the root's own included, up to date, each parent before its children,
  // so that the world matrices come out as if each node had been asked in tree order.
  void updateWorldMatrices(QLXNode* root);

  // The root of the list as last made, and how many times it has been made: what is kept from one list is good
  // while the count stays.
  const QLXNode* root() const { return root_; }
  uint64_t made() const { return made_; }

 private:
  void refresh(QLXNode* root);
  // Makes the steps of the walk again after the list or the store's slots changed.
  void prepareWalk();

  QLXNode* root_ = nullptr;
  uint64_t links_ = 0;  // the link changes counted when the list was made
  uint64_t made_ = 0;
  std::vector<CQLXNode*> nodes_;
  size_t subtree_ = 0;             // how many of the nodes are the root and those below it
  std::vector<QLXNode*> pending_;  // the siblings still to visit
  // The walk that brings world matrices up to date, a step for each node, as the states lay for the list made
  // `walkMade_` and the store's slots after `walkArranged_` arrangements.
  std::vector<QLXWalkStep> walk_;
  uint64_t walkMade_ = 0;
  uint64_t walkArranged_ = 0;
};

}  // namespace ruvi
