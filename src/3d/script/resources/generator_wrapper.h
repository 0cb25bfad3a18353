// The base of every wrapper of a model resource, primitive or modifier: it stands for one engine object of the
// modifier family while that lives, answers name, type and modifier, dbgPropList, ilk and its string form, and
// leaves the properties of its kind to the class. A dead one answers that its object is gone.
#pragma once

#include <string_view>

#include "3d/scene/modifiers/modifier.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/support/results.h"
#include "3d/script/world/world_object.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/kit/default_value.h"

namespace ruvi {

// What the class of a generator wrapper says of itself.
struct GeneratorClass {
  Kind3d kind;
  int32_t typeConstant;   // the constant that #type answers
  std::string_view word;  // the first word of the string form
};

class CZun3dGenerator : public ModuleObject<DefaultValue, World3dWrapper, IZun3dGenerator> {
 public:
  CZun3dGenerator(CZun3dWorld& world, QLXModifier& object, const GeneratorClass& kind);
  ~CZun3dGenerator() override;

  // The wrapper's part of the world.
  void detach() override;
  bool alive() const override { return engine_ != nullptr; }
  ZunResult value(ScriptValue& out) override;
  QLXMarker* object() const override { return engine_.get(); }
  bool takeOver(QLXMarker& replacement) override;

  ZunResult getEngineObject(Ref<QLXModifier>& out) override;
  ZunResult getName(std::string& out) override;
  ZunResult getType(Symbol& out) override;
  ZunResult setModifier(IZun3dGenerator* next) override;
  bool isAlive() const override { return alive(); }
  // The wrapper of the next modifier of the chain; void at its end.
  ZunResult getNextModifier(ScriptValue& out);

  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult CountElements(Symbol, int32_t&) override { return kErrNoSuchProperty; }
  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return alive() ? kErrAccessNotSupported : kErr3dGone;
  }
  ZunResult GetContents(ScriptValue&) override { return kErrNotSupported; }
  ZunResult PutInto(const ScriptValue*) override { return kErrNotSupported; }
  ZunResult PutBefore(const ScriptValue&) override { return kErrNotSupported; }
  ZunResult PutAfter(const ScriptValue&) override { return kErrNotSupported; }
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult SetData(const void*) override { return kErrNotSupported; }
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;
  std::string FailureText(ZunResult result, Symbol name) override;

 protected:
  // The class's own properties, by their index in the kind's table (3 and above); only called while alive.
  virtual ZunResult getOwn(int32_t index, ScriptValue& out) = 0;
  virtual ZunResult setOwn(int32_t index, const ScriptValue& value) = 0;

  // The value as a number or an integer, by the host's conversions; kErrTypeMismatch when it is none, and
  // kErrOutOfRange for a number that is not finite in single precision.
  ZunResult toFloat(const ScriptValue& value, float& out) const;
  ZunResult toInteger(const ScriptValue& value, int64_t& out) const;

  // The host's vector and colour services, asked for once.
  IZunMmVectorServices* vectors() {
    if (!vectors_) vectors_ = query<IZunMmVectorServices>(callback());
    return vectors_.get();
  }
  IZunMmColor* colors() {
    if (!colors_) colors_ = query<IZunMmColor>(callback());
    return colors_.get();
  }

  // Points what the class keeps of the engine object at `replacement`, of the same kind, where it can: a class that
  // keeps state of its own that the replacement does not share answers false, as every class does unless it says.
  virtual bool rebind(QLXModifier& /*replacement*/) { return false; }

  QLXModifier* engine() const { return engine_.get(); }
  CZun3dWorld* world() const { return world_; }
  Kind3d kind() const { return class_.kind; }

 private:
  CZun3dWorld* world_;
  Ref<QLXModifier> engine_;
  GeneratorClass class_;
  ScriptValue cached_;
  Ref<IZunMmVectorServices> vectors_;
  Ref<IZunMmColor> colors_;
};

}  // namespace ruvi
