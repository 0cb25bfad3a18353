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
  const auto walked = std::span<CQLXNode* const>(nodes_).first(subtree_);
  if (walkMade_ != made_ && QLXNodeStore::descents(walked) > walked.size() / kNodesADescent) store.arrange(walked);
  walk_.clear();
  for (CQLXNode* node : walked) walk_.push_back(node->walkStep());
  walkMade_ = made_;
  walkArranged_ = store.arrangements();
}

void QLXTreeOrder::refresh(QLXNode* root) {
  if (root == root_ && links_ == CQLXNode::linkChanges()) return;
  root_ = root;
  links_ = CQLXNode::linkChanges();
  ++made_;
  nodes_.clear();
  subtree_ = 0;
  if (!root) return;
  // The root's subtree first, depth first, and then the rest of its chain: the order of a walk of the whole chain.
  pending_.clear();
  for (QLXNode* node = root; node;) {
    nodes_.push_back(node->nodeState());
    QLXNode* child = nullptr;
    QLXNode* sibling = nullptr;
    node->GetFirstChild(&child);
    if (node != root) node->GetNextSibling(&sibling);
    if (child) {
      if (sibling) pending_.push_back(sibling);
      node = child;
    } else if (sibling) {
      node = sibling;
    } else if (!pending_.empty()) {
      node = pending_.back();
      pending_.pop_back();
    } else {
      node = nullptr;
    }
  }
  subtree_ = nodes_.size();
  QLXNode* next = nullptr;
  root->GetNextSibling(&next);
  if (next) {
    QLXNode::forEachInChain(next, [this](QLXNode* node) { nodes_.push_back(node->nodeState()); });
  }
}

}  // namespace ruvi
