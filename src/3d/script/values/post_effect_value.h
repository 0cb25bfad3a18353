// A post-processing effect as scripts hold it, made by newppeffect for a kind: it answers its kind, its texture and
// op lists and the typed properties of its engine effect by name, and a camera whose post-effect list holds it hands
// its engine effect to the camera's view.
#pragma once

#include "3d/script/common/post_effect_object.h"
#include "3d/script/support/chain_steps.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

class CZun3dPPEffect final : public ModuleObject<DefaultValue, IZun3dPPEffect> {
 public:
  explicit CZun3dPPEffect(IZunCallback& callback) : ModuleObject(callback) {}

  // A new effect of the kind, as a script value; a symbol that names no kind is refused.
  static ZunResult Make(IZunCallback& callback, const ScriptValue& kind, ScriptValue& out);

  ZunResult getEffect(Ref<QLXPPEffect>& out) override { return out = effect_, kOk; }
  ZunResult applyTextureList() override;
  ZunResult applyOpList() override;

  ZunResult SetData(const void*) override { return kErrNotSupported; }
  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  ZunResult CountElements(Symbol, int32_t&) override { return kErrNotSupported; }
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    return ValueStep(GetProp(self, property, indexes, out), out);
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult IsIlk(const ScriptValue&, ScriptValue&) override { return kErrNotSupported; }
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override { return ilk = kind_, kOk; }
  std::string FailureText(ZunResult result, Symbol name) override;

 private:
  ZunResult createEffect(Symbol kind);
  // The texture list or the op list, made empty on first use.
  ZunResult list(bool textures, ScriptValue*& out);
  ZunResult getNamed(Symbol property, ScriptValue& out);
  ZunResult setNamed(Symbol property, const ScriptValue& value);

  Ref<QLXPPEffect> effect_;
  Symbol kind_{};
  ScriptValue textureList_, opList_;
  // The list that the last read asked of a kind that keeps none, for the words of its failure.
  std::string_view refusedList_;
};

}  // namespace ruvi
