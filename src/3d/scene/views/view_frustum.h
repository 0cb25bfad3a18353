// The frustum a view culls against, rebuilt at every rendering from the camera: its position, its view direction
// and four outward plane normals through the camera (lower, upper, right, left), in world space. Spheres are tested
// against the planes and against the world-space clipping distances.
#pragma once

#include <array>
#include <cstdint>

#include "3d/base/sg_matrix.h"
#include "3d/base/vector.h"
#include "3d/scene/views/view_projection.h"

namespace ruvi {

namespace outcode {
inline constexpr uint32_t kLower = 0x1;
inline constexpr uint32_t kUpper = 0x2;
inline constexpr uint32_t kRight = 0x8;
inline constexpr uint32_t kLeft = 0x80;
inline constexpr uint32_t kNear = 0x8000;
inline constexpr uint32_t kFar = 0x80000000;
inline constexpr uint32_t kOutside = 63;
}  // namespace outcode

// What a sphere test answers.
namespace spheretest {
inline constexpr uint32_t kOutside = 0;
inline constexpr uint32_t kPartly = 1;
inline constexpr uint32_t kInside = 2;
}  // namespace spheretest

struct ViewFrustum {
  enum Plane { kLowerPlane, kUpperPlane, kRightPlane, kLeftPlane };

  QLXVector3 camera;
  QLXVector3 direction{0, 0, -1};
  std::array<QLXVector3, 4> planes{};
  // Half extents of an orthographic box across the view direction; 0 for a perspective.
  float extentX = 0, extentY = 0;
  float worldNear = 1, worldFar = kLargestFloat;

  // From the camera matrix (without scale) and the projection; `cameraPlanes`, when given, are the camera-space
  // plane normals of the render layer's perspective, used in place of those of the projection.
  void Build(const QLXSGMatrix& camera, const ViewProjection& projection,
             const std::array<QLXVector3, 4>* cameraPlanes = nullptr);

  // Outside, partly or wholly inside; with `code`, the planes the sphere lies wholly inside of. Inline: culling
  // runs it for every node of the scene.
  uint32_t TestSphere(QLXVector3 centre, float radius, uint32_t* code = nullptr) const {
    const QLXVector3 d = centre - camera;
    const float right = d.dot(planes[kRightPlane]) - extentX;
    const float left = d.dot(planes[kLeftPlane]) - extentX;
    const float lower = d.dot(planes[kLowerPlane]) - extentY;
    const float upper = d.dot(planes[kUpperPlane]) - extentY;
    const float farSide = radius + d.dot(direction);
    const float nearSide = farSide - 2 * radius;
    if (!(radius > right && radius > left && radius > lower && radius > upper) ||
        !(nearSide < worldFar && farSide > worldNear)) {
      if (code) *code = outcode::kOutside;
      return spheretest::kOutside;
    }
    if (code) *code = insideCode(left, right, lower, upper, farSide, nearSide, radius);
    const bool inside = left < -radius && right < -radius && lower < -radius && upper < -radius && farSide < worldFar &&
                        nearSide > worldNear;
    return inside ? spheretest::kInside : spheretest::kPartly;
  }

  uint32_t insideCode(float left, float right, float lower, float upper, float farSide, float nearSide,
                      float radius) const;

  // The outward camera-space normals of a perspective projection.
  static std::array<QLXVector3, 4> perspectivePlanes(const ViewProjection& projection);
};

}  // namespace ruvi
