#include "3d/scene/views/draw_order.h"

#include <algorithm>
#include <limits>

namespace ruvi {

void BlendedInstances::Insert(QLXModel* model, float key) {
  const auto added = static_cast<int32_t>(entries_.size());
  entries_.push_back({model, key});
  Entry& entry = entries_.back();
  if (latest_ < 0) {
    farthest_ = nearest_ = latest_ = added;
    return;
  }
  int32_t at = latest_;
  if (key < entries_[latest_].key) {
    while (at >= 0 && !(entries_[at].key < key)) at = entries_[at].farther;
    if (at < 0) {
      entry.nearer = farthest_;
      entries_[farthest_].farther = added;
      farthest_ = added;
    } else {
      entry.farther = at;
      entry.nearer = entries_[at].nearer;
      if (entry.nearer >= 0)
        entries_[entry.nearer].farther = added;
      else
        nearest_ = added;
      entries_[at].nearer = added;
    }
  } else {
    while (at >= 0 && !(entries_[at].key > key)) at = entries_[at].nearer;
    if (at < 0) {
      entry.farther = nearest_;
      entries_[nearest_].nearer = added;
      nearest_ = added;
    } else {
      entry.nearer = at;
      entry.farther = entries_[at].farther;
      if (entry.farther >= 0)
        entries_[entry.farther].nearer = added;
      else
        farthest_ = added;
      entries_[at].farther = added;
    }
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
