// The exact texture coordinates of progressive meshes. The resolution stream carries them with loss; two blocks
// carry them as plain floats: per mesh the coordinates saved before a texture-coordinate generator replaced them,
// and per mesh and layer the coordinates of every layer with the flag the generators keep. The load manager runs
// this loader last, once the model loader has nothing left; a block waits while its mesh is still streaming in, so
// the meshes it fills are complete. Blocks stay queued and every pass stores their layer flags again; a filled
// array is never overwritten, so a block read whole once is not read again.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class QLXModelData;
class QLXModifier;
class QLXPalette;

class CQLXModelTexCoordLoader final : public QLXLoader {
 public:
  QLXRESULT Initialize(QLXCoreServices* services) override;
  // The layer block goes to its own queue; every other type is read as saved coordinates.
  QLXRESULT QueueBlock(QLXDataBlock* block) override;
  // A pass over the saved coordinates, then one over the layers; the first failure is answered.
  QLXRESULT Process() override;
  bool WorksBetweenBlocks() const override { return true; }
  void SetNameMap(CQLXNameMap* map) override { nameMap_ = map; }

 private:
  struct Flag {
    uint32_t mesh, layer;
    uint8_t value;
  };
  struct Queued {
    Ref<QLXDataBlock> block;
    bool named = false;
    std::string name;
    uint32_t id = 0;            // the palette entry, once found
    Ref<QLXModifier> resource;  // once the block has been read whole into it
    // The palette's object for the block as last found, and its resource interface, while the block waits.
    Ref<QLXUnknown> found;
    Ref<QLXModifier> waiting;
    std::vector<Flag> flags;
  };
  using Reader = QLXRESULT (CQLXModelTexCoordLoader::*)(CQLXBitStream& in, QLXModelData& data, Queued& queued);
  QLXRESULT pass(std::deque<Queued>& queue, Reader reader);
  QLXRESULT readSaved(CQLXBitStream& in, QLXModelData& data, Queued& queued);
  QLXRESULT readLayers(CQLXBitStream& in, QLXModelData& data, Queued& queued);

  Ref<QLXCoreServices> services_;
  Ref<CQLXNameMap> nameMap_;
  Ref<QLXPalette> palette_;
  Ref<QLXNameConverter> converter_;
  std::deque<Queued> saved_;
  std::deque<Queued> layers_;
};

}  // namespace ruvi
