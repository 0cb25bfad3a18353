// Light resources in world files: one block each, {name, type, attributes, colour, attenuation, spot angle, a
// reserved float}.
#pragma once

#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class CQLXLightLoader final : public CQLXLoaderBase {
 protected:
  QLXRESULT decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) override;
};

class CQLXWriterLight final : public CQLXWriterBase {
 public:
  QLXRESULT Encode(QLXUnknown* object, const std::string& name) override;
};

}  // namespace ruvi
