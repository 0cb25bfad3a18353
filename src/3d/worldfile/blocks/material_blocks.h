// Materials in world files: the name, the attribute word, and only the fields whose attribute bits are set.
#pragma once

#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class CQLXMaterialLoader final : public CQLXLoaderBase {
 protected:
  QLXRESULT decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) override;
};

class CQLXWriterMaterial final : public CQLXWriterBase {
 public:
  QLXRESULT Encode(QLXUnknown* object, const std::string& name) override;
};

}  // namespace ruvi
