// How a view maps its rectangle to the world: the reference size that items are placed in, the viewport in sprite
// pixels and its scale to device pixels, the projection (perspective with a vertical field of view, or orthographic
// with a height), the clipping distances, and the conversions between view points and camera space.
#pragma once

#include <cstdint>
#include <limits>

#include "3d/base/result.h"
#include "3d/base/sg_matrix.h"
#include "3d/base/vector.h"

namespace ruvi {

namespace projection {
inline constexpr uint32_t kPerspective = 0;
inline constexpr uint32_t kOrthographic = 1;
}  // namespace projection

inline constexpr float kLargestFloat = std::numeric_limits<float>::max();

struct ViewProjection {
  float referenceWidth = 1, referenceHeight = 1, aspect = 1;
  bool referenceNeverSet = true;
  float originX = 0, originY = 0;
  float viewportWidth = 1, viewportHeight = 1;
  float scaleX = 1, scaleY = 1;
  float viewportAspect = 1;
  uint32_t mode = projection::kPerspective;
  float halfAngleDegrees = 15, halfAngleRadians = 15 * kQlxDegreesToRadians;
  float focalLength = 0;
  float projectionDistance = 0;
  float orthoHeight = 200;
  float nearClip = 1, farClip = kLargestFloat;
  float worldNear = 1, worldFar = kLargestFloat;

  ViewProjection() { SetFieldOfView(30); }

  float fieldOfView() const { return halfAngleDegrees * 2; }
  float deviceWidth() const { return viewportWidth * scaleX; }
  float deviceHeight() const { return viewportHeight * scaleY; }

  // Each answers a result; `changed`, when given, tells whether the layer items are to be placed again.
  QLXRESULT SetFieldOfView(float degrees);
  QLXRESULT SetReferenceSize(float width, float height, bool* changed);
  QLXRESULT SetViewportSize(float width, float height, bool* changed);
  void SetScaleX(float scale);
  bool SetScaleY(float scale);
  QLXRESULT SetNearClip(float distance);
  QLXRESULT SetFarClip(float distance);
  QLXRESULT SetOrthoHeight(float height);

  // The camera-space point under the point (x, y) of the sprite, on the picture plane.
  QLXRESULT ViewPointToCamera(float x, float y, QLXVector3* out) const;
  // The point of the sprite that shows a camera-space point between the clipping planes and inside the view's
  // rectangle.
  QLXRESULT CameraToViewPoint(QLXVector3 point, int32_t* x, int32_t* y) const;

 private:
  float distanceFor(float halfHeight) const;
  void updateViewportAspect() { viewportAspect = deviceWidth() / deviceHeight(); }
};

}  // namespace ruvi
