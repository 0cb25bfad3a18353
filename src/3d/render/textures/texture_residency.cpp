#include "3d/render/textures/texture_residency.h"

#include <algorithm>
#include <unordered_set>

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

// The copies went with their layer: the textures that held them are no longer resident anywhere.
void forgetDropped(const std::vector<uint32_t>& ids) {
  const std::unordered_set<uint32_t> dropped(ids.begin(), ids.end());
  std::erase_if(list(), [&](QLXTexturePriority* texture) {
    if (!dropped.contains(texture->ResidentTextureId())) return false;
    texture->ForgetTextureId();
    return true;
  });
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

void ReleaseId(uint32_t& textureId) {
  if (textureId == 0) return;
  CQLXRenderLayer2::DeleteTextureEverywhere(textureId);
  textureId = 0;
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
