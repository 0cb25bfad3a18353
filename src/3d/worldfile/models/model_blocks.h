// Model resources in world files. The loader keeps one decoder per resource name and routes every geometry,
// generator and modifier block to the decoder of the name it begins with; each pass lets the decoders build their
// chains and stores the heads in the model-resource palette. The writer makes one encoder per resource and hands
// out their blocks in turns, a block of each resource in every round.
#pragma once

#include <string>
#include <vector>

#include "3d/worldfile/manager/loader.h"
#include "3d/worldfile/manager/write_manager.h"
#include "3d/worldfile/models/modifier_coding.h"

namespace ruvi {

class CQLXModelLoader final : public QLXLoader {
 public:
  QLXRESULT Initialize(QLXCoreServices* services) override;
  QLXRESULT QueueBlock(QLXDataBlock* block) override;
  QLXRESULT Process() override;
  bool WorksBetweenBlocks() const override { return true; }
  void SetNameMap(CQLXNameMap* map) override { nameMap_ = map; }

 private:
  Ref<QLXCoreServices> services_;
  Ref<CQLXNameMap> nameMap_;
  // The decoder of each name, in the order the names first arrived; names differ as bytes (case matters).
  std::vector<std::string> names_;
  std::vector<Ref<CQLXModifierDecoder>> decoders_;
};

class CQLXWriterModel final : public QLXWriter, public QLXQualityFactor {
 public:
  QLXRESULT Initialize(QLXCoreServices* services) override;
  QLXRESULT Encode(QLXUnknown* object, const std::string& name) override;
  QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out) override;
  // Given to every encoder made after it; each encoder holds it to 1000.
  void SetQualityFactor(uint32_t quality) override {
    quality_ = quality;
    qualitySet_ = true;
  }
  uint32_t GetQualityFactor() const { return quality_; }
  // A copy of what the world has marked writes the shader lists of the marked models only.
  void SetMarkedNodesOnly(bool only) { markedNodesOnly_ = only; }
  // Every encoder made after it leaves the meshes it writes as they were.
  void SetKeepMeshes(bool keep) { keepMeshes_ = keep; }
  // What scripts changed of a resource that no block carries, each described for the author.
  const std::vector<std::string>& LeftOut() const { return leftOut_; }

 private:
  Ref<QLXCoreServices> services_;
  std::vector<Ref<CQLXModifierEncoder>> encoders_;
  size_t cursor_ = 0;
  uint32_t quality_ = 0;
  bool qualitySet_ = false;
  bool markedNodesOnly_ = false;
  bool keepMeshes_ = false;
  std::vector<std::string> leftOut_;
};

}  // namespace ruvi
