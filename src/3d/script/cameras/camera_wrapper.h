// The script face of a camera: its projection and clipping, the rectangle it draws into, its root node and the next
// camera of its chain, what it clears before drawing, its fog, the overlays and backdrops drawn over and under the
// scene, picking under a point of the sprite and conversion between world and sprite space.
#pragma once

#include "3d/script/world/world_object.h"

namespace ruvi {

ZunResult makeCameraWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out);

class QLXView;

// Before a frame: each camera of the chain from `first` gives its view the engine effects of its post-effect list.
void ApplyCameraPostEffects(QLXView& first);

// Makes cameras hand out camera wrappers.
void RegisterCameraWrapper();

}  // namespace ruvi
