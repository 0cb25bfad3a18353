#include "3d/scene/nodes/tree_order.h"

#include "3d/scene/nodes/node.h"

namespace ruvi {

std::span<CQLXNode* const> QLXTreeOrder::chain(QLXNode* root) {
  refresh(root);
  return nodes_;
}

namespace {
// The store is arranged for a walk whose slots go back more often than once in this many nodes.
constexpr size_t kNodesADescent = 32;
}  // namespace

void QLXTreeOrder::updateWorldMatrices(QLXNode* root) {
  refresh(root);
  prepareWalk();
  CQLXNode::updateWorldMatricesInOrder(walk_);
}

void QLXTreeOrder::prepareWalk() {
  QLXNodeStore& store = QLXNodeStore::shared();
  if (walkMade_ == made_ && walkArranged_ == store.arrangements()) return;
  const auto walked = deep_ ? std::span<CQLXNode* const>(bounded_) : std::span<CQLXNode* const>(nodes_).first(subtree_);
  if (walkMade_ != made_ && QLXNodeStore::descents(walked) > walked.size() / kNodesADescent) store.arrange(walked);
  walk_.clear();
  for (CQLXNode* node : walked) walk_.push_back(node->walkStep());
  walkMade_ = made_;
  walkArranged_ = store.arrangements();
}

void QLXTreeOrder::addBelowRoot(QLXNode* node, uint32_t level) {
  auto* own = dynamic_cast<CQLXNode*>(node);
  if (!own) return;
  // The first node too deep for the bounding walk starts the list of those above it.
  if (level > CQLXNode::kDeepestLevel && !deep_) {
    bounded_.assign(nodes_.begin(), nodes_.end());
    deep_ = true;
  }
  if (deep_ && level <= CQLXNode::kDeepestLevel) bounded_.push_back(own);
  nodes_.push_back(own);
}

void QLXTreeOrder::refresh(QLXNode* root) {
  if (root == root_ && links_ == CQLXNode::linkChanges()) return;
  root_ = root;
  links_ = CQLXNode::linkChanges();
  ++made_;
  nodes_.clear();
  bounded_.clear();
  deep_ = false;
  subtree_ = 0;
  if (!root) return;
  // The root's subtree first, depth first with the level of each node, and then the rest of its chain: the order
  // of a walk of the whole chain.
  pending_.clear();
  for (std::pair<QLXNode*, uint32_t> at{root, 0}; at.first;) {
    auto [node, level] = at;
    addBelowRoot(node, level);
    QLXNode* child = nullptr;
    QLXNode* sibling = nullptr;
    node->GetFirstChild(&child);
    if (node != root) node->GetNextSibling(&sibling);
    if (child) {
      if (sibling) pending_.emplace_back(sibling, level);
      at = {child, level + 1};
    } else if (sibling) {
      at = {sibling, level};
    } else if (!pending_.empty()) {
      at = pending_.back();
      pending_.pop_back();
    } else {
      at = {nullptr, 0};
    }
  }
  subtree_ = nodes_.size();
  QLXNode* next = nullptr;
  root->GetNextSibling(&next);
  if (next) {
    QLXNode::forEachInChain(next, [this](QLXNode* node) {
      if (auto* own = dynamic_cast<CQLXNode*>(node)) nodes_.push_back(own);
    });
  }
}

}  // namespace ruvi
