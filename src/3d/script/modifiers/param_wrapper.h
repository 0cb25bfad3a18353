// The base of the wrappers of a model's parameter objects (skeleton players, level of detail): it stands for one
// engine parameter object, answers the next object of the model's parameter chain, and keeps the wrapper's own
// value. Once the object leaves the model the wrapper still answers from it; it goes dead only with its world.
#pragma once

#include "3d/scene/modifiers/modifier_param.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/support/results.h"
#include "3d/script/world/world_object.h"
#include "interfaces/kit/default_value.h"

namespace ruvi {

class CZun3dModParamWrapper : public ModuleObject<DefaultValue, World3dWrapper, IZun3dModParam> {
 public:
  CZun3dModParamWrapper(CZun3dWorld& world, QLXModifierParam& param, Kind3d kind);
  ~CZun3dModParamWrapper() override;

  void detach() override;
  bool alive() const override { return param_ != nullptr; }
  ZunResult value(ScriptValue& out) override;
  QLXMarker* object() const override { return param_.get(); }

  ZunResult getNextParam(ScriptValue& out) override;
  // Takes the argument's engine object and changes nothing: the chain is the model's to order.
  ZunResult setNextParam(IZun3dModParam* next) override;
  bool isAlive() const override { return alive(); }

  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult GetContents(ScriptValue&) override { return kErrNotSupported; }
  ZunResult PutInto(const ScriptValue*) override { return kErrNotSupported; }
  ZunResult PutBefore(const ScriptValue&) override { return kErrNotSupported; }
  ZunResult PutAfter(const ScriptValue&) override { return kErrNotSupported; }
  ZunResult SetData(const void*) override { return kErrNotSupported; }
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override;
  ZunResult GetIlk(Symbol& ilk) override;
  std::string FailureText(ZunResult result, Symbol name) override;

 protected:
  QLXModifierParam* param() const { return param_.get(); }
  CZun3dWorld* world() const { return world_; }
  Kind3d kind() const { return kind_; }
  // The engine object of another parameter wrapper; null for none.
  static QLXModifierParam* engineOf(IZun3dModParam* wrapper);
  // Makes the other wrapper's object the next of this one's chain, null cutting it; a chain that leads back to this
  // object is refused.
  ZunResult linkNext(IZun3dModParam* next);

  // kErrTypeMismatch for what is no number, kErrOutOfRange for a number that is not finite in single precision.
  ZunResult toFloat(const ScriptValue& value, float& out) const;
  ZunResult toInteger(const ScriptValue& value, int64_t& out) const;

 private:
  CZun3dWorld* world_;
  Ref<QLXModifierParam> param_;
  Kind3d kind_;
  ScriptValue cached_;
};

}  // namespace ruvi
