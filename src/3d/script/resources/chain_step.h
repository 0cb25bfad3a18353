// One chain of access into a resource, a fresh one for each chain (mesh.face[2].vertices, p.emitter.direction): it
// holds the resource and the place the earlier steps reached, and hands each access back to the resource with it.
#pragma once

#include <string>

#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"
#include "platform/base/ref.h"

namespace ruvi {

template <class Owner, class Place>
class CZun3dChainStep final : public ModuleObject<DefaultValue> {
 public:
  CZun3dChainStep(IZunCallback& callback, Ref<Owner> owner, const Place& place)
      : ModuleObject(callback), owner_(std::move(owner)), place_(place) {}

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    return owner_->getAt(place_, property, indexes, out);
  }
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    return owner_->setAt(place_, property, indexes, value);
  }
  ZunResult AccessPropRef(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    return owner_->stepInto(place_, property, indexes, out);
  }
  // Counts and methods reach the resource where it answers them at a place.
  ZunResult CountElements(Symbol property, int32_t& count) override {
    if constexpr (requires { owner_->countAt(place_, property, count); }) {
      return owner_->countAt(place_, property, count);
    } else {
      return ModuleObject::CountElements(property, count);
    }
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    if constexpr (requires { owner_->callAt(place_, call); }) {
      return owner_->callAt(place_, call);
    } else {
      return ModuleObject::CallMethod(call);
    }
  }
  std::string FailureText(ZunResult result, Symbol name) override { return owner_->FailureText(result, name); }
  ZunResult StringRep(ScriptValue& text) override { return owner_->StringRep(text); }
  ZunResult GetIlk(Symbol& ilk) override { return owner_->GetIlk(ilk); }

 private:
  Ref<Owner> owner_;
  Place place_;
};

}  // namespace ruvi
