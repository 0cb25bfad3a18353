// A model's modifier parameters in world files: one block a parameter object, naming the model it steers. Levels
// of detail are read and written; the collision and player parameters' blocks are not read yet.
#pragma once

#include <cstdint>

#include "3d/scene/modifiers/modifier_param.h"
#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class CQLXModifierParamLoader final : public CQLXLoaderBase {
 protected:
  QLXRESULT decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) override;
};

// Writes the block of one parameter object of the model `modelName` into `out` and answers its block type in
// `type`; kNotSupported for a kind of parameter that has no block.
QLXRESULT qlxEncodeModifierParam(QLXModifierParam& param, const std::string& modelName, CQLXBitStream& out,
                                 uint32_t* type);

class CQLXWriterModifierParam final : public CQLXWriterBase {
 public:
  QLXRESULT Encode(QLXUnknown* object, const std::string& modelName) override;
};

}  // namespace ruvi
