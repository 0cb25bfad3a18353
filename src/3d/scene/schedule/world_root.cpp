/*
 * From the services both functions reach the root at entry 0; one hands out the model group of its
 * world, the other climbs from a node to the top of its tree and compares that with the root.
 */
#include "3d/scene/schedule/world_root.h"

#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/nodes/model_group.h"
#include "3d/scene/nodes/node.h"

namespace ruvi {

QLXRESULT worldRootModelGroup(QLXCoreServices* services, Ref<QLXModelGroup>* out) {
  if (!services) return qlx::kNotInitialised;
  Ref<QLXSceneGraph> graph;
  QLXRESULT result = services->GetSceneGraph(&graph);
  if (qlxFailed(result)) return result;
  Ref<QLXPalette> nodes;
  result = graph->GetPalette(QLXPaletteType::Nodes, &nodes);
  if (qlxFailed(result)) return result;
  Ref<QLXNode> root;
  result = nodes->GetResourcePtr(0, &root);
  if (qlxFailed(result)) return result;
  if (!root) return qlx::kNotFound;
  QLXModelGroup* group = nullptr;
  result = root->GetModelGroup(&group);
  // A world made without the layer that detects collisions has no model group, and so nothing to step.
  if (result == qlx::kNotInitialised || (!qlxFailed(result) && !group)) return qlx::kNothingToStep;
  if (qlxFailed(result)) return result;
  *out = group;
  // The group is already handed out when Prepare gives its answer, so the caller must go by the
  // result and not by whether out is filled.
  return group->Prepare();
}

bool hasLeftWorld(QLXCoreServices* services, QLXUnknown* object) {
  const auto node = qlxQuery<QLXNode>(object);
  if (!node) return false;
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> nodes;
  Ref<QLXNode> root;
  if (!services || qlxFailed(services->GetSceneGraph(&graph)) || !graph ||
      qlxFailed(graph->GetPalette(QLXPaletteType::Nodes, &nodes)) || qlxFailed(nodes->GetResourcePtr(0, &root)) ||
      !root) {
    // With no root to compare against, a node counts as having left.
    return true;
  }
  QLXNode* top = node.get();
  // The climb ends at a node whose parent is null or cannot be read, so the root, being its own
  // top, has not left.
  for (QLXNode* above = nullptr; qlxSucceeded(top->GetParent(&above)) && above;) top = above;
  return top != root.get();
}

}  // namespace ruvi
