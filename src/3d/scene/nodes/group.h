// A group only organises the node tree; the scene graph's root "World" is one.
#pragma once

#include "3d/scene/nodes/node.h"

namespace ruvi {

class CQLXGroup final : public CQLXNode {};

}  // namespace ruvi
