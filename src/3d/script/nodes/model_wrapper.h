// The script wrapper of a model: the node's own behaviour, and the model resource it draws, the sides from which
// it shows, and its debug display.
#pragma once

#include "3d/script/nodes/node_wrapper.h"

namespace ruvi {

class CZun3dModelWrapper final : public CZun3dNodeWrapper {
 public:
  using CZun3dNodeWrapper::CZun3dNodeWrapper;

 protected:
  ZunResult getOwnProp(int32_t index, ValueSpan indexes, ScriptValue& out) override;
  ZunResult setOwnProp(int32_t index, ValueSpan indexes, const ScriptValue& value) override;
};

}  // namespace ruvi
