// The debug shapes that nodes draw when the world's debug flags ask for them.
#pragma once

#include "3d/base/sg_matrix.h"

namespace ruvi {

class QLXRenderLayer2;
struct QLXSphere;

// A grey wire sphere of 10 by 10 segments around a world-space sphere; nothing for an empty one.
void qlxDrawDebugSphere(QLXRenderLayer2* layer, const QLXSphere& sphere);
// Red, green and blue lines 100 long along the x, y and z axes of `world`.
void qlxDrawDebugAxes(QLXRenderLayer2* layer, const QLXSGMatrix& world);

}  // namespace ruvi
