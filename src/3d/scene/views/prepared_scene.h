// What the views of a frame share as they draw: the nodes under the scene roots drawn lately, in tree order with the
// lights among them; the lights and bounds made ready for the scene root being drawn; and the lists that culling
// fills and drawing empties, the visible instances, the opaque ones and the blended ones in depth order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "3d/scene/nodes/tree_order.h"
#include "3d/scene/views/draw_order.h"
#include "platform/base/ref.h"

namespace ruvi {

class QLXLight;
class QLXModel;
class QLXNode;

// The depth range that culling starts from, before it knows how deep the visible instances lie.
inline constexpr float kInitialNear = 1;
inline constexpr float kInitialFar = 100000;

// The nodes of the chain from a scene root in tree order and the lights among them, kept from frame to frame until a
// link of any node changes, for the few scene roots drawn last.
struct KeptOrder {
  QLXTreeOrder order;
  std::vector<QLXLight*> lights;
  uint64_t lightsFrom = 0;  // the making of the order that the lights were found in
};
inline constexpr size_t kKeptOrders = 4;

// Shared by all views: the engine renders one view at a time. The lists keep their storage between frames.
struct PreparedScene {
  const QLXNode* root = nullptr;  // whose lights and bounds are prepared; forgotten at each frame
  std::array<KeptOrder, kKeptOrders> orders;
  size_t nextOrder = 0;  // the one to make for a scene root that none is kept for
  std::vector<Ref<QLXLight>> lights;
  std::vector<std::pair<QLXModel*, float>> visible;
  std::vector<QLXModel*> opaque;
  BlendedInstances blended;
  std::vector<QLXLight*> instanceLights;
  ClipRange clip{kInitialNear, kInitialFar};
};

// The one record, made on first use.
PreparedScene& preparedScene();

}  // namespace ruvi
