#include "3d/scene/nodes/tree_order.h"

#include "3d/scene/nodes/node.h"

namespace ruvi {

std::span<CQLXNode* const> QLXTreeOrder::chain(QLXNode* root) {
  refresh(root);
  return nodes_;
}

void QLXTreeOrder::updateWorldMatrices(QLXNode* root) {
  refresh(root);
  CQLXNode::updateWorldMatricesInOrder(std::span(nodes_).first(subtree_));
}

void QLXTreeOrder::refresh(QLXNode* root) {
  if (root == root_ && links_ == CQLXNode::linkChanges()) return;
  root_ = root;
  links_ = CQLXNode::linkChanges();
  ++made_;
  nodes_.clear();
  subtree_ = 0;
  if (!root) return;
  const auto add = [this](QLXNode* node) {
    if (auto* own = dynamic_cast<CQLXNode*>(node)) nodes_.push_back(own);
  };
  // The root's subtree first and then the rest of its chain: the order of a walk of the whole chain.
  add(root);
  QLXNode* first = nullptr;
  root->GetFirstChild(&first);
  if (first) QLXNode::forEachInChain(first, add);
  subtree_ = nodes_.size();
  QLXNode* next = nullptr;
  root->GetNextSibling(&next);
  if (next) QLXNode::forEachInChain(next, add);
}

}  // namespace ruvi
