// Nodes in world files: one block a group, light, model or view, holding its name, its parent's name, its user
// properties, its local matrix and point-at orientation, then what its kind adds. Nodes and resources name each
// other only by name; a name not known yet gets a placeholder that the block carrying it fills later, so blocks
// may arrive in any order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "3d/scene/views/view.h"
#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class CQLXNodeLoader final : public CQLXLoaderBase {
 public:
  QLXRESULT Process() override;
  bool WorksBetweenBlocks() const override { return true; }

 protected:
  QLXRESULT decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) override;

 private:
  struct PendingAttachment {
    Ref<QLXView> view;
    std::string name;
  };
  template <class Node>
  QLXRESULT decodeHeader(uint32_t type, CQLXBitStream& in, QLXSceneGraph& graph, Ref<QLXNode>* out);
  QLXRESULT decodeLight(QLXNode& node, CQLXBitStream& in, QLXSceneGraph& graph);
  QLXRESULT decodeModel(QLXNode& node, CQLXBitStream& in, QLXSceneGraph& graph);
  QLXRESULT decodeView(QLXNode& node, CQLXBitStream& in, QLXSceneGraph& graph, bool firstLayout);
  QLXRESULT readViewFrame(QLXView& view, CQLXBitStream& in, bool defaultView, bool firstLayout);
  QLXRESULT readViewClearing(QLXView& view, CQLXBitStream& in, bool firstLayout);
  QLXRESULT readViewLinks(QLXView& view, CQLXBitStream& in, QLXSceneGraph& graph, bool firstLayout);
  // The node under that name, or a placeholder of that kind stored there when there is none.
  template <class Placeholder>
  QLXRESULT resolveNode(QLXSceneGraph& graph, const std::string& name, Ref<QLXNode>* out);
  void bindPendingAttachments(QLXSceneGraph& graph);

  // Views whose attached object is named by a block that has not come yet.
  std::vector<PendingAttachment> pending_;
};

// The user property text that a node's block carries in place of the node's own list, or nothing to keep the list's;
// what of it no text can carry goes into the notes, each described for the author.
using QLXUserPropertySource =
    std::function<std::optional<std::string>(QLXNode& node, const std::string& name, std::vector<std::string>& notes)>;

class CQLXWriterNode final : public CQLXWriterBase {
 public:
  QLXRESULT Encode(QLXUnknown* object, const std::string& name) override;
  void SetUserPropertySource(QLXUserPropertySource source) { userProperties_ = std::move(source); }
  // What of the nodes written no block carries, each described for the author: a camera's overlays and backdrops.
  const std::vector<std::string>& LeftOut() const { return leftOut_; }

 private:
  std::vector<std::string> leftOut_;
  QLXUserPropertySource userProperties_;
};

}  // namespace ruvi
