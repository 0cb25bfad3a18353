/*
 * Keeps a view's sizes, angle and clipping distances consistent, and converts points between
 * sprite pixels and camera space. Setters recompute what depends on the field they change:
 * focalLength follows the angle and the reference height, projectionDistance the angle and the
 * device height, viewportAspect the viewport and its scales. The conversions read these derived
 * values, so writing a source field directly would leave them stale. Camera space looks along
 * negative z.
 */
#include "3d/scene/views/view_projection.h"

#include <cmath>

namespace ruvi {

// Half the height over the tangent of half the angle: at 30 degrees, 240 / tan(15°) is about 896.
// A zero angle gives kLargestFloat instead of dividing by zero.
float ViewProjection::distanceFor(float halfHeight) const {
  const float tangent = std::tan(halfAngleRadians);
  return tangent == 0 ? kLargestFloat : halfHeight / tangent;
}

QLXRESULT ViewProjection::SetFieldOfView(float degrees) {
  // The negated range test also refuses NaN.
  if (!(degrees >= 0 && degrees <= 180)) return qlx::kOutOfRange;
  halfAngleDegrees = degrees / 2;
  halfAngleRadians = halfAngleDegrees * kQlxDegreesToRadians;
  projectionDistance = distanceFor(deviceHeight() * 0.5f);
  focalLength = distanceFor(referenceHeight * 0.5f);
  return qlx::kOk;
}

QLXRESULT ViewProjection::SetReferenceSize(float width, float height, bool* changed) {
  if (changed) *changed = false;
  if (width == referenceWidth && height == referenceHeight) return qlx::kOk;
  if (!(width > 0) || !(height > 0)) return qlx::kOutOfRange;
  referenceWidth = width;
  referenceHeight = height;
  aspect = width / height;
  referenceNeverSet = false;
  focalLength = distanceFor(height * 0.5f);
  if (changed) *changed = true;
  return qlx::kOk;
}

QLXRESULT ViewProjection::SetViewportSize(float width, float height, bool* changed) {
  if (changed) *changed = false;
  if (!(width > 0) || !(height > 0)) return qlx::kOutOfRange;
  if (width == viewportWidth && height == viewportHeight) return qlx::kOk;
  // Until a reference size is set, an accepted viewport whose width is not 1 becomes the reference
  // as well.
  if (referenceNeverSet && width != 1) SetReferenceSize(width, height, nullptr);
  viewportWidth = width;
  viewportHeight = height;
  updateViewportAspect();
  projectionDistance = distanceFor(deviceHeight() * 0.5f);
  if (changed) *changed = true;
  return qlx::kOk;
}

void ViewProjection::SetScaleX(float scale) {
  // projectionDistance depends on the height alone, so only the aspect changes here.
  scaleX = scale;
  updateViewportAspect();
}

bool ViewProjection::SetScaleY(float scale) {
  if (scale == scaleY) return false;
  scaleY = scale;
  updateViewportAspect();
  projectionDistance = distanceFor(deviceHeight() * 0.5f);
  return true;
}

QLXRESULT ViewProjection::SetNearClip(float distance) {
  if (!(distance >= 1)) return qlx::kOutOfRange;
  nearClip = distance;
  return qlx::kOk;
}

QLXRESULT ViewProjection::SetFarClip(float distance) {
  if (!(distance >= 1)) return qlx::kOutOfRange;
  farClip = distance;
  return qlx::kOk;
}

QLXRESULT ViewProjection::SetOrthoHeight(float height) {
  if (!(height > 0)) return qlx::kOutOfRange;
  orthoHeight = height;
  return qlx::kOk;
}

QLXRESULT ViewProjection::ViewPointToCamera(float x, float y, QLXVector3* out) const {
  if (!out) return qlx::kNullPointer;
  // Points are given in the sprite's pixels, and the view's rectangle may begin anywhere in the sprite.
  float px = (x - originX - (referenceWidth - 1) / 2) * (viewportAspect / aspect);
  // With height 480 and origin 0, y = 0 gives 239.5 and y = 479 gives -239.5: y turns upward and
  // the values are pixel centres.
  float py = (referenceHeight - 1) / 2 - (y - originY);
  if (mode == projection::kOrthographic) {
    px *= orthoHeight / referenceHeight;
    py *= orthoHeight / referenceHeight;
  } else if (mode != projection::kPerspective) {
    return qlx::kOk;
  }
  *out = {px, py, -focalLength};
  return qlx::kOk;
}

QLXRESULT ViewProjection::CameraToViewPoint(QLXVector3 point, int32_t* x, int32_t* y) const {
  if (!x || !y) return qlx::kNullPointer;
  if (!(point.z >= -farClip && point.z <= -nearClip)) return qlx::kTargetAtEye;
  float qx = 0, qy = 0;
  if (mode == projection::kPerspective) {
    const float factor = focalLength / -point.z;
    qx = factor * point.x;
    qy = factor * point.y;
  } else {
    const float factor = referenceHeight / orthoHeight;
    qx = factor * point.x;
    qy = factor * point.y;
  }
  // Undoes ViewPointToCamera: at width 640 and equal aspects, pixel 0 lies at -319.5, and -319.5 +
  // 320 = 0.5 floors back to 0.
  const float vx = std::floor(qx / (viewportAspect / aspect) + referenceWidth / 2);
  const float vy = std::floor(referenceHeight / 2 - qy);
  if (!(vx >= 0 && vx < referenceWidth) || !(vy >= 0 && vy < referenceHeight)) return qlx::kTargetAtEye;
  *x = static_cast<int32_t>(std::floor(vx + originX));
  *y = static_cast<int32_t>(std::floor(vy + originY));
  return qlx::kOk;
}

}  // namespace ruvi
