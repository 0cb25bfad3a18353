// How the scheduler reaches the world it steps: the core services' scene graph, its node palette, and the root node
// at entry 0, which hands out the model group of its world.
#pragma once

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXCoreServices;
class QLXModelGroup;

// The world's model group, prepared for a step; 2 (nothing to step) when its models need no step.
QLXRESULT worldRootModelGroup(QLXCoreServices* services, Ref<QLXModelGroup>* out);

// Whether a node no longer hangs below the world's root, as one deleted or taken out of the world; an object that is
// no node has not left.
bool hasLeftWorld(QLXCoreServices* services, QLXUnknown* object);

}  // namespace ruvi
