// The script wrapper of a model: the node's own behaviour, and the model resource it draws, the shaders of its
// slots, the modifiers that act on it (added and removed by name, and reached by name through the model, so that
// `m.keyframePlayer.play("walk")` lands on the player), the sides from which it shows, and its debug display.
#pragma once

#include "3d/script/nodes/node_wrapper.h"

namespace ruvi {

class QLXModel;

class CZun3dModelWrapper final : public CZun3dNodeWrapper {
 public:
  using CZun3dNodeWrapper::CZun3dNodeWrapper;

  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& reference) override;
  ZunResult CountElements(Symbol property, int32_t& count) override;
  std::string FailureText(ZunResult result, Symbol name) override;

  QLXModel* model() const;
  // The value of the shader in a slot; void for an empty slot or one past the end.
  ZunResult shaderValue(uint32_t slot, ScriptValue& out);
  uint32_t shaderCount();
  // The shader of the slot that the one index gives, or without one the list of the slots' shaders.
  ZunResult shaderListValue(ValueSpan indexes, ScriptValue& out);

 protected:
  ZunResult getOwnProp(int32_t index, ValueSpan indexes, ScriptValue& out) override;
  ZunResult setOwnProp(int32_t index, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult callOwnMethod(int32_t index, ZunMmCallInfo& call) override;

 private:
  ZunResult setShaderSlot(uint32_t slot, const ScriptValue& value);
  ZunResult setShaderList(ValueSpan indexes, const ScriptValue& value);
  ZunResult modifierList(ValueSpan indexes, ScriptValue& out);
  ZunResult update(ScriptValue& out);
  ZunResult debugList(ScriptValue& out);
  // The modifier of that name on the model, or where a style reaches.
  ZunResult modifierValue(Symbol name, ScriptValue& out);

  // `shader` names the shader of the first slot and takes no index; a script that gave one is told so, reading or
  // setting, since the code alone raises nothing for a read and the language would take an item of the shader.
  bool shaderIndexRefused_ = false;
};

}  // namespace ruvi
