/*
 * Builds the world-space planes of a view's culling volume from its camera matrix and projection,
 * and turns the signed distances of a sphere into plane bits. Build fills the state that
 * TestSphere reads, so it must run again after the camera or the projection changes.
 */
#include "3d/scene/views/view_frustum.h"

#include <cmath>

namespace ruvi {
namespace {

// With w at 0 the matrix turns the vector without moving it.
QLXVector3 directionOf(const QLXSGMatrix& m, QLXVector3 v) { return (m * QLXSGVector(v, 0)).xyz(); }

}  // namespace

// The aspect scales the tangent, not the angle: a vertical half angle of 45 degrees at aspect 2
// gives about 63.4 horizontally, not 90.
std::array<QLXVector3, 4> ViewFrustum::perspectivePlanes(const ViewProjection& projection) {
  const float vertical = projection.halfAngleRadians;
  const float horizontal = std::atan(std::tan(vertical) * projection.viewportAspect);
  const float cv = std::cos(vertical), sv = std::sin(vertical);
  const float ch = std::cos(horizontal), sh = std::sin(horizontal);
  return {QLXVector3{0, -cv, sv}, QLXVector3{0, cv, sv}, QLXVector3{ch, 0, sh}, QLXVector3{-ch, 0, sh}};
}

void ViewFrustum::Build(const QLXSGMatrix& m, const ViewProjection& projection,
                        const std::array<QLXVector3, 4>* cameraPlanes) {
  camera = m.column(3).xyz();
  direction = directionOf(m, {0, 0, -1}).normalized();
  worldNear = projection.worldNear;
  worldFar = projection.worldFar;
  if (projection.mode != projection::kPerspective) {
    planes = {directionOf(m, {0, -1, 0}).normalized(), directionOf(m, {0, 1, 0}).normalized(),
              directionOf(m, {1, 0, 0}).normalized(), directionOf(m, {-1, 0, 0}).normalized()};
    // Orthographic side planes pass through the camera too; TestSphere subtracts these extents to
    // move them outwards. A height of 200 at aspect 1.5 gives 100 and 150.
    extentY = projection.orthoHeight / 2;
    extentX = extentY * projection.viewportAspect;
    return;
  }
  // Clears what an earlier orthographic Build left.
  extentX = extentY = 0;
  const auto local = cameraPlanes ? *cameraPlanes : perspectivePlanes(projection);
  for (int i = 0; i < 4; ++i) planes[i] = directionOf(m, local[i]).normalized();
}

uint32_t ViewFrustum::insideCode(float left, float right, float lower, float upper, float farSide, float nearSide,
                                 float radius) const {
  // Bits 0x4, 0x10 and 0x20 stay clear here, so no result equals outcode::kOutside.
  uint32_t inside = 0;
  if (left < -radius) inside |= outcode::kLeft;
  if (right < -radius) inside |= outcode::kRight;
  if (lower < -radius) inside |= outcode::kLower;
  if (upper < -radius) inside |= outcode::kUpper;
  if (farSide < worldFar) inside |= outcode::kFar;
  if (nearSide > worldNear) inside |= outcode::kNear;
  return inside;
}

}  // namespace ruvi
