#include "3d/scene/views/draw_order.h"

#include <algorithm>
#include <limits>

namespace ruvi {

// Walks from the latest insertion towards the side the new key lies on, past the entries it does not go beyond,
// and links the new entry in just before the first entry it does.
void BlendedInstances::Insert(QLXModel* model, float key) {
  const auto added = static_cast<int32_t>(entries_.size());
  entries_.push_back({model, key});
  if (latest_ < 0) {
    farthest_ = nearest_ = latest_ = added;
    return;
  }
  const bool towardsFarther = key < entries_[latest_].key;
  // The link a walk follows, the link back, and the end of the list the walk runs off.
  int32_t Entry::*ahead = towardsFarther ? &Entry::farther : &Entry::nearer;
  int32_t Entry::*behind = towardsFarther ? &Entry::nearer : &Entry::farther;
  int32_t& endAhead = towardsFarther ? farthest_ : nearest_;
  int32_t& endBehind = towardsFarther ? nearest_ : farthest_;
  const auto beyond = [&](int32_t at) { return towardsFarther ? entries_[at].key < key : entries_[at].key > key; };

  int32_t at = latest_;
  while (at >= 0 && !beyond(at)) at = entries_[at].*ahead;
  Entry& entry = entries_[added];
  if (at < 0) {
    entry.*behind = endAhead;
    entries_[endAhead].*ahead = added;
    endAhead = added;
  } else {
    entry.*ahead = at;
    entry.*behind = entries_[at].*behind;
    if (entry.*behind >= 0) {
      entries_[entry.*behind].*ahead = added;
    } else {
      endBehind = added;
    }
    entries_[at].*behind = added;
  }
  latest_ = added;
}

void BlendedInstances::Clear() {
  entries_.clear();  // keeps its storage, so that later frames allocate nothing
  farthest_ = nearest_ = latest_ = -1;
}

std::vector<uint32_t> orderLights(const std::vector<LightFacts>& lights, QLXVector3 centre, float radius) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  std::vector<double> keys(lights.size());
  for (size_t i = 0; i < lights.size(); ++i) {
    const LightFacts& light = lights[i];
    if (!light.hasResource) {
      keys[i] = kLargest;
    } else if (light.kind > LightFacts::kDirectional) {
      keys[i] = double((light.position - centre).length()) - radius - light.range;
    } else {
      keys[i] = -kLargest;
    }
  }
  std::vector<uint32_t> order(lights.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  return order;
}

ClipRange clipAround(float nearest, float farthest, float worldNear, float worldFar, ClipRange previous) {
  if (!(nearest <= farthest)) return previous;
  const float depth = farthest - nearest;
  return {std::max(nearest - 0.1f * depth, worldNear), std::min(farthest + 0.5f * depth, worldFar)};
}

}  // namespace ruvi
