// The bookkeeping of textures that hold render-layer copies: the resident list (each texture at most once however
// many layers hold it, not counted), the count of texture objects alive, and the table of residency priorities that
// the texture manager's periodic pass fills. Process-wide and single-threaded, like the engine.
#pragma once

#include <cstdint>
#include <vector>

namespace ruvi {

class QLXRenderLayer2;
class QLXTexturePriority;

namespace texture_residency {

void Add(QLXTexturePriority* texture);
void Remove(QLXTexturePriority* texture);
const std::vector<QLXTexturePriority*>& Resident();
// The serial of a core render layer; 0 for any other.
uint64_t LayerSerial(const QLXRenderLayer2* layer);
// Deletes a copy from the live layer of that serial; nothing when the layer has gone, its copies with it.
void ReleaseCopy(uint64_t layerSerial, uint32_t textureId);

void AddHolder();
// The last holder frees the pending table.
void DropHolder();
uint32_t Holders();

struct PendingPriorities {
  std::vector<uint32_t> ids;
  std::vector<float> priorities;
};
PendingPriorities& Pending();

}  // namespace texture_residency
}  // namespace ruvi
