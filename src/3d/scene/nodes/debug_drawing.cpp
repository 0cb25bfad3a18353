/*
 * Draws bounding spheres and axes as unlit, untextured shapes through the layer's model matrix,
 * current colour and feature switches.
 */
#include "3d/scene/nodes/debug_drawing.h"

#include <array>

#include "3d/base/render_layer.h"
#include "3d/scene/nodes/node.h"

namespace ruvi {

namespace {
constexpr int32_t kSphereSegments = 10;
constexpr float kAxisLength = 100;

// Switching back on restores no earlier state: both features end up enabled even if they were off
// before.
void plainColours(QLXRenderLayer2* layer, bool on) {
  if (on) {
    layer->Enable(QLXFeature::TextureUnit, 0);
    layer->Enable(QLXFeature::Lighting, 0);
  } else {
    layer->Disable(QLXFeature::Lighting, 0);
    layer->Disable(QLXFeature::TextureUnit, 0);
  }
}
}  // namespace

void qlxDrawDebugSphere(QLXRenderLayer2* layer, const QLXSphere& sphere) {
  const QLXMatrix4x4 identity = QLXMatrix4x4::identity();
  layer->SetModelMatrix(&identity);
  // In this form the test also turns away a NaN radius, besides zero and the -1 of a node whose
  // bounds hold nothing.
  if (!(sphere.radius > 0)) return;
  plainColours(layer, false);
  const std::array<float, 4> grey{0.5f, 0.5f, 0.5f, 1};
  layer->SetCurrentColor(&grey);
  const QLXMatrix4x4 centre = QLXMatrix4x4::translation({sphere.x, sphere.y, sphere.z});
  layer->SetModelMatrix(&centre);
  layer->DrawSphere(kSphereSegments, kSphereSegments, sphere.radius);
  layer->SetModelMatrix(&identity);
  plainColours(layer, true);
}

void qlxDrawDebugAxes(QLXRenderLayer2* layer, const QLXSGMatrix& world) {
  const QLXMatrix4x4 matrix = world.toMatrix4x4();
  layer->SetModelMatrix(&matrix);
  plainColours(layer, false);
  const std::array<std::array<float, 4>, 3> colours{{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}};
  // The ends are in the space of `world`, so its scale stretches them: at a scale of 2 a line
  // spans 200 world units.
  const std::array<QLXVector3, 3> ends{{{kAxisLength, 0, 0}, {0, kAxisLength, 0}, {0, 0, kAxisLength}}};
  for (size_t axis = 0; axis < ends.size(); ++axis) {
    layer->SetCurrentColor(&colours[axis]);
    const QLXLineRecord line{{0, 0, 0}, ends[axis]};
    layer->DrawLines(&line);
  }
  plainColours(layer, true);
}

}  // namespace ruvi
