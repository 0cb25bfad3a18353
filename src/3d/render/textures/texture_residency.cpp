#include "3d/render/textures/texture_residency.h"

#include <algorithm>

#include "3d/render/layer/render_layer_core.h"
#include "3d/render/textures/texture_object.h"

namespace ruvi::texture_residency {

namespace {
// Kept to the end of the process: a render layer that shuts down as the process ends still reports its textures.
std::vector<QLXTexturePriority*>& list() {
  static auto* const resident = [] {
    auto* made = new std::vector<QLXTexturePriority*>;
    made->reserve(16);
    return made;
  }();
  return *resident;
}
uint32_t holders = 0;

// The copies went with their layer; what the textures hold in other layers stays resident there.
void forgetDropped(uint64_t layerSerial) {
  std::erase_if(list(), [&](QLXTexturePriority* texture) { return !texture->ForgetLayerCopy(layerSerial); });
}
}  // namespace

void Add(QLXTexturePriority* texture) {
  if (!texture || std::find(list().begin(), list().end(), texture) != list().end()) return;
  CQLXRenderLayer2::SetTexturesDroppedHook(&forgetDropped);
  list().push_back(texture);
}

void Remove(QLXTexturePriority* texture) {
  const auto found = std::find(list().begin(), list().end(), texture);
  if (found != list().end()) list().erase(found);
}

const std::vector<QLXTexturePriority*>& Resident() { return list(); }

uint64_t LayerSerial(const QLXRenderLayer2* layer) {
  const auto* core = dynamic_cast<const CQLXRenderLayer2*>(layer);
  return core ? core->serial() : 0;
}

void ReleaseCopy(uint64_t layerSerial, uint32_t textureId) {
  if (textureId == 0 || layerSerial == 0) return;
  for (CQLXRenderLayer2* layer : CQLXRenderLayer2::liveLayers()) {
    if (layer->serial() == layerSerial) {
      layer->DeleteTexture(textureId);
      return;
    }
  }
}

void AddHolder() { ++holders; }

void DropHolder() {
  if (holders > 0) --holders;
  if (holders == 0) Pending() = {};
}

uint32_t Holders() { return holders; }

PendingPriorities& Pending() {
  static PendingPriorities pending;
  return pending;
}

}  // namespace ruvi::texture_residency
