// A transform that lives inside another object, as a texture layer's or a bone's does: each step of a chain of
// names through it, a read, a write or a method, works on a copy made from where it lives, and what a write or a
// method changed goes back there.
#pragma once

#include <functional>
#include <memory>

#include "3d/base/sg_matrix.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

class CZun3dHeldTransform final : public ModuleObject<DefaultValue> {
 public:
  // Where the transform lives: its matrix read, and a changed one taken back. A home that is gone answers its error.
  struct Home {
    std::function<ZunResult(QLXSGMatrix&)> read;
    std::function<ZunResult(const QLXSGMatrix&)> write;
  };

  // The transform itself, or, with `property`, one vector property of it (`position`), whose components a chain sets.
  CZun3dHeldTransform(IZunCallback& callback, std::shared_ptr<const Home> home, Symbol property = {})
      : ModuleObject(callback), home_(std::move(home)), property_(property) {}

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  // Only a name that a transform has a part for: a method's name, or one it lacks, is no part of the home.
  ZunResult AccessPropRef(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;

 private:
  // A step on a copy of the home's transform, or on the copy's part that `property_` names; with `writeBack`, what
  // the step left is written home.
  ZunResult onCopy(bool writeBack, const std::function<ZunResult(IZunMmXValue&, const ScriptValue&)>& step);

  std::shared_ptr<const Home> home_;
  Symbol property_;
};

}  // namespace ruvi
