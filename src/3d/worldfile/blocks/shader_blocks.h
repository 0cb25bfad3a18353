// Shaders in world files. Each entry of the shader palette is a standard shader, which travels in a standard
// block; the shaders of other kinds hang in the chain after it and travel in blocks of their kind that name the
// entry and their place in the chain. The loader decodes every standard block of a call before the chained ones,
// so that a chain finds its base; chained blocks may come in any order and land at their place.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class QLXShader;
class QLXShaderLitTexture;

class CQLXShaderLoader final : public CQLXLoaderBase {
 public:
  QLXRESULT QueueBlock(QLXDataBlock* block) override;
  QLXRESULT Process() override;

 protected:
  QLXRESULT decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) override;

 private:
  // Standard blocks first, then the chained kinds in a fixed order.
  enum Queue : uint32_t { kStandard, kPainterQueue, kInkerQueue, kEngraverQueue, kNewsprintQueue, kParticleQueue };
  static constexpr uint32_t kQueues = 6;

  QLXRESULT decodeStandard(CQLXBitStream& in, QLXSceneGraph& graph, bool secondRepeat);
  QLXRESULT decodeFirstStandard(CQLXBitStream& in, QLXSceneGraph& graph);
  QLXRESULT decodeChained(uint32_t type, CQLXBitStream& in, QLXSceneGraph& graph);
  // The first block of the load that names an entry; `held` when the entry held a shader before it.
  void beginEntry(QLXShaderLitTexture& base, bool held);
  void putBackKeptShaders();

  std::deque<Ref<QLXDataBlock>> queues_[kQueues];
  std::set<const QLXShaderLitTexture*> begun_;  // the entries that blocks of this load named, by their shaders
  struct Renewed {
    Ref<QLXShader> base;
    std::vector<Ref<QLXShader>> kept;  // what hung after it that no block of the file says, in its order
  };
  std::vector<Renewed> renewed_;
};

class CQLXWriterShader final : public CQLXWriterBase {
 public:
  // Writes the chain that starts at the shader under the entry's name. A shader of a kind that has no block, a
  // programmable one, is left out and named in `LeftOut`; the shaders after it are written in its place.
  QLXRESULT Encode(QLXUnknown* object, const std::string& name) override;
  // What the writer could not write, one description a shader, as "the normalMap shader of shader \"b\"".
  const std::vector<std::string>& LeftOut() const { return leftOut_; }

 private:
  std::string describeLeftOut(QLXShader& shader, const std::string& entry);
  std::string describeFollowingStandard(QLXShader& shader, const std::string& entry);
  QLXRESULT encodeStandard(QLXShader& shader, const std::string& name);
  void noteUnusedLayer(QLXShaderLitTexture& shader, QLXShaderLitTexture& fresh, uint32_t layer,
                       const std::string& name);
  QLXRESULT encodeChained(QLXShader& shader, const std::string& name, uint32_t position);

  std::vector<std::string> leftOut_;
};

}  // namespace ruvi
