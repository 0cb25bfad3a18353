// The screen-space metric of adaptive subdivision: from the camera, expressed in the model's own space, it decides
// for a triangle whether to split it, fold it back into its parent or keep it, by how far its curved surface would
// stray from the flat triangle on screen, against a tolerance.
#pragma once

#include <cstdint>

#include "3d/base/result.h"
#include "3d/base/vector.h"
#include "3d/geometry/subdivision/triangle_quadtree.h"

namespace ruvi {

class QLXAdaptiveMetric {
 public:
  virtual ~QLXAdaptiveMetric() = default;
  // tqt::kSubdivide, kCollapse or kKeep.
  virtual QLXRESULT Evaluate(QLXTQTTriangle* triangle, uint32_t* decision) = 0;
  virtual void Notify(void* /*userPointer*/) {}
};

class QLXScreenSpaceMetric final : public QLXAdaptiveMetric {
 public:
  // The degrees-to-radians factor, both ways.
  static constexpr float kDegrees = 0.01745329f;

  QLXRESULT Evaluate(QLXTQTTriangle* triangle, uint32_t* decision) override;

  // Unless the camera is locked, takes the eye and the (normalised) axes; always rebuilds the side planes and
  // stores the field of view. The threshold is left as it is.
  void SetCamera(float aspect, float fieldOfView, const QLXVector3& right, const QLXVector3& up,
                 const QLXVector3& forward, const QLXVector3& eye);
  float GetTolerance() const;
  void SetTolerance(float tolerance);
  float GetFieldOfView() const { return fieldOfView_ / kDegrees; }
  void SetFieldOfView(float degrees);
  bool IsCameraLocked() const { return cameraLocked_; }
  void SetCameraLocked(bool locked) { cameraLocked_ = locked; }
  void SetFlag(bool flag) { flag_ = flag; }
  void SetBounds(const QLXVector3& a, const QLXVector3& b);
  float GetThreshold() const { return threshold_; }

 private:
  void computeThreshold();
  // The screen error terms of a triangle; false for a degenerate one.
  bool errorOf(QLXTQTTriangle& t, const QLXVector3& normal, float& a, float& b);
  static bool normalOf(const QLXTQTTriangle& t, QLXVector3& out);

  QLXVector3 eye_, right_, up_, forward_;
  float threshold_ = 5.5712832e-7f;
  float toleranceFactor_ = 0.0001f;
  float fieldOfView_ = 0.52359873f;
  QLXVector3 planeNormal_[4];
  float planeDistance_[4] = {0, 0, 0, 0};
  bool cameraLocked_ = false;
  float diagonal_ = 500;
  QLXVector3 centre_;
  bool flag_ = true;
};

}  // namespace ruvi
