// The bookkeeping of textures that hold a render-layer copy: the resident list (each texture at most once, not
// counted), the count of texture objects alive, and the table of residency priorities that the texture manager's
// periodic pass fills. Process-wide and single-threaded, like the engine.
#pragma once

#include <cstdint>
#include <vector>

namespace ruvi {

class QLXTexturePriority;

namespace texture_residency {

void Add(QLXTexturePriority* texture);
void Remove(QLXTexturePriority* texture);
const std::vector<QLXTexturePriority*>& Resident();
// Deletes the id in every live render layer and sets it to 0.
void ReleaseId(uint32_t& textureId);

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
