// Motions in world files: one block a motion, its tracks' key frames stored as differences from the key before,
// quantised by steps that the block carries and coded through adaptive contexts. Reading a motion also makes a
// mixer of its name that plays it; writing one leaves the motion holding the quantised keys that a reader gets.
#pragma once

#include <cstdint>

#include "3d/worldfile/manager/loader.h"
#include "3d/worldfile/manager/write_manager.h"

namespace ruvi {

class CQLXMotionLoader final : public CQLXLoaderBase {
 protected:
  QLXRESULT decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) override;
};

class CQLXWriterMotion final : public CQLXWriterBase, public QLXQualityFactor {
 public:
  QLXRESULT Encode(QLXUnknown* object, const std::string& name) override;
  // Held to 1000.
  void SetQualityFactor(uint32_t quality) override;
  uint32_t GetQualityFactor() const { return quality_; }
  // Leaves the motion's keys as they are, where a save puts the quantised ones that it wrote in their place.
  void SetKeepKeys(bool keep) { keepKeys_ = keep; }

 private:
  uint32_t quality_ = 100;
  bool keepKeys_ = false;
};

}  // namespace ruvi
