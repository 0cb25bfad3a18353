// The exact texture coordinates of progressive meshes. The resolution stream carries them with loss; two blocks
// carry them as plain floats: per mesh the coordinates saved before a texture-coordinate generator replaced them,
// and per mesh and layer the coordinates of every layer with the flag the generators keep. The load manager runs
// this loader last, once the model loader has nothing left, so the meshes it fills are complete. Blocks stay
// queued and are read again on every pass; a filled array is never overwritten.
#pragma once

#include <deque>

#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class QLXModelData;

class CQLXModelTexCoordLoader final : public QLXLoader {
 public:
  QLXRESULT Initialize(QLXCoreServices* services) override;
  // The layer block goes to its own queue; every other type is read as saved coordinates.
  QLXRESULT QueueBlock(QLXDataBlock* block) override;
  // A pass over the saved coordinates, then one over the layers; the first failure is answered.
  QLXRESULT Process() override;
  void SetNameMap(CQLXNameMap* map) override { nameMap_ = map; }

 private:
  using Reader = QLXRESULT (CQLXModelTexCoordLoader::*)(CQLXBitStream& in, QLXModelData& data);
  QLXRESULT pass(const std::deque<Ref<QLXDataBlock>>& queue, Reader reader);
  QLXRESULT readSaved(CQLXBitStream& in, QLXModelData& data);
  QLXRESULT readLayers(CQLXBitStream& in, QLXModelData& data);

  Ref<QLXCoreServices> services_;
  Ref<CQLXNameMap> nameMap_;
  std::deque<Ref<QLXDataBlock>> saved_;
  std::deque<Ref<QLXDataBlock>> layers_;
};

}  // namespace ruvi
