// The orders in which a view draws what it found visible: blended instances back to front, the lights of an
// instance nearest first, and the clipping range that holds what is visible.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/vector.h"

namespace ruvi {

class QLXModel;

// Blended instances kept sorted by key, the negated squared distance from the camera, so that the farthest has the
// smallest key. Each insertion searches from the previous one, which makes the sort linear for instances that
// arrive nearly in depth order. Among equal keys, an instance inserted while walking farther goes farther, and one
// inserted while walking nearer goes nearer.
class BlendedInstances {
 public:
  void Insert(QLXModel* model, float key);
  // Farthest first.
  template <class Visit>
  void BackToFront(Visit visit) const {
    for (int32_t at = farthest_; at >= 0; at = entries_[at].nearer) visit(entries_[at].model);
  }
  bool empty() const { return entries_.empty(); }
  void Clear();

 private:
  struct Entry {
    QLXModel* model;
    float key;
    int32_t farther = -1;
    int32_t nearer = -1;
  };
  std::vector<Entry> entries_;
  int32_t farthest_ = -1;
  int32_t nearest_ = -1;
  int32_t latest_ = -1;
};

// What a view knows of a light when it chooses the lights of an instance.
struct LightFacts {
  enum Kind : uint32_t { kAmbient = 0, kDirectional = 1, kPoint = 2, kSpot = 3 };
  bool hasResource = false;
  uint32_t kind = kAmbient;
  QLXVector3 position;
  float range = 0;
};

// The order in which an instance (a world bounding sphere) takes the lights: ambient and directional lights first,
// then point and spot lights by how far the instance lies beyond their range, and lights without a resource last.
std::vector<uint32_t> orderLights(const std::vector<LightFacts>& lights, QLXVector3 centre, float radius);

// The clipping distances around the depths found visible, within the view's own.
struct ClipRange {
  float nearClip = 1;
  float farClip = 100000;
};
// An empty depth range (nearest above farthest) leaves the range as it was.
ClipRange clipAround(float nearest, float farthest, float worldNear, float worldFar, ClipRange previous);

}  // namespace ruvi
