// A model's modifier parameters in world files: one block a parameter object, naming the model it steers. Levels
// of detail go to the head of the model's parameters, collision settings to its end, and a bones or key-frame
// player to its place between them; collision and players also make sure that the model's resource has the
// modifier that takes them. A player's queued motions are written first to last, so a load keeps their order, and
// where one of them was given an end or an offset, a block of their ends and offsets follows.
#pragma once

#include <cstdint>

#include "3d/scene/modifiers/modifier_param.h"
#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class QLXModel;

class CQLXModifierParamLoader final : public CQLXLoaderBase {
 protected:
  QLXRESULT decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) override;

 private:
  // The block of a model named first in it.
  QLXRESULT decodeNamed(uint32_t type, CQLXBitStream& in, QLXSceneGraph& graph);
  QLXRESULT decodeLevelOfDetail(CQLXBitStream& in, QLXSceneGraph& graph, QLXModel& model);
  QLXRESULT decodeCollision(CQLXBitStream& in, QLXSceneGraph& graph, QLXModel& model);
  QLXRESULT decodePlayer(uint32_t type, CQLXBitStream& in, QLXSceneGraph& graph, QLXModel& model);
  QLXRESULT decodePlayListTimes(CQLXBitStream& in, QLXModel& model);
};

// Writes the block of one parameter object of the model `modelName` into `out` and answers its block type in
// `type`; kNotSupported for a kind of parameter that has no block.
QLXRESULT qlxEncodeModifierParam(QLXModifierParam& param, const std::string& modelName, CQLXBitStream& out,
                                 uint32_t* type);

// Writes the ends and offsets of a player's queued motions, for the block that follows the player's own;
// kNotSupported for a parameter that is no player or none of whose entries has an end or offset of its own, which
// needs no such block.
QLXRESULT qlxEncodePlayListTimes(QLXModifierParam& param, const std::string& modelName, CQLXBitStream& out);

class CQLXWriterModifierParam final : public CQLXWriterBase {
 public:
  QLXRESULT Encode(QLXUnknown* object, const std::string& modelName) override;
};

}  // namespace ruvi
