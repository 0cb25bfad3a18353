// What every shader's script value shares: its name, type and next shader, the chain along which the names it does
// not answer travel, what it answers once its shader is gone, and its string form.
#pragma once

#include <string_view>

#include "3d/base/shader.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "3d/script/world/world_object.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

struct ColorRecord;
struct QLXVector3;

// What one kind of shader wrapper is: its row of the name tables, the constant its #type gives and the word its
// string form begins with.
struct ShaderStyle {
  Kind3d kind;
  int32_t typeConstant;
  std::string_view word;
};

class ShaderWrapper : public ModuleObject<DefaultValue, World3dWrapper, IZun3dShader> {
 public:
  ShaderWrapper(CZun3dWorld& world, QLXShader& shader, const ShaderStyle& style);

  void detach() override;
  bool alive() const override { return common_.alive(); }
  ZunResult value(ScriptValue& out) override { return common_.value(*this, *this, out); }
  QLXMarker* object() const override { return common_.shader(); }

  ZunResult getEngineObject(Ref<QLXShader>& out) override { return common_.getEngineObject(out); }
  ZunResult getNextShader(ScriptValue& out) override;
  // A chain that came back to this shader would pass names round it for ever: it is refused.
  ZunResult setNextShader(IZun3dShader* next) override;
  ZunResult getName(std::string& out) override;
  // The type scripts see: the kind's own.
  ZunResult getType(Symbol& out) override { return common_.getType(out); }

  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult CountElements(Symbol, int32_t&) override { return kErrNoSuchProperty; }
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  // A colour of the shader goes on where it lives, so that a channel a chain sets in it reaches the shader; any other
  // property is left to its value.
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;
  std::string FailureText(ZunResult result, Symbol name) override;
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override;

 protected:
  // What the own handlers answer for a name they leave to the material or the next shader.
  static constexpr ZunResult kPassOn = 1;
  static constexpr int32_t kCommonProperties = 3;

  virtual ZunResult getOwn(int32_t index, Symbol property, ValueSpan indexes, ScriptValue& out) = 0;
  virtual ZunResult setOwn(int32_t index, Symbol property, ValueSpan indexes, const ScriptValue& value) = 0;
  // What the shader is called where a refusal names it.
  virtual std::string messageWord() { return std::string(style_.word); }
  // Names a live wrapper's dbgPropList adds after its kind's.
  virtual ZunResult appendDebugNames(ScriptValue&) { return kOk; }

  // The next shader's script value object, or null at the end of the chain.
  ZunResult nextValue(Ref<IZunMmXValue>& out);

  ScriptValue colorValue(const ColorRecord& color);
  ZunResult valueColor(const ScriptValue& value, ColorRecord& color);

  CZun3dWorld* world_;
  ShaderStyle style_;
  ShaderCommonState common_;

 private:
  ZunResult setProp(Symbol property, ValueSpan indexes, const ScriptValue& value);

  RefusedSet refused_;
  bool unanswered_ = false;  // the last set passed its name on and found no next shader
};

// An engine colour of floats from 0 to 1 as scripts see it, and back; an index colour is looked up first.
ColorRecord EngineColor(float red, float green, float blue);
std::array<float, 3> ScriptColor(IZunCallback& callback, const ColorRecord& color);

// Percentages of scripts and fractions of the engine.
double PercentOf(float fraction);
float FractionOf(double percent);

// A value's low 8 bits as a flag (ScriptFlag); kErrTypeMismatch for a value that is no number.
ZunResult FlagOf(IZunMmUtils& utils, const ScriptValue& value, bool& flag);

// What ilk(value, asked) answers for a wrapper of the kind `own`: the kind with nothing asked, whether a symbol is it,
// and whether another module value is of the same kind.
ZunResult AnswerIlk(IZunCallback& callback, Symbol own, const ScriptValue& asked, ScriptValue& answer);

// A wrapper's own script value, made once into `cache` and kept until the wrapper lets go of it.
ZunResult CachedValue(const ModuleServices& services, IZunMmXValue& self, ScriptValue& cache, ScriptValue& out);

// The wrapper classes of shaders and materials.
ZunResult MakeStandardShaderWrapper(CZun3dWorld& world, QLXShader& shader, Ref<World3dWrapper>& out);
ZunResult MakeStylisedShaderWrapper(CZun3dWorld& world, QLXShader& shader, Ref<World3dWrapper>& out);
ZunResult MakeProgrammableShaderWrapper(CZun3dWorld& world, QLXShader& shader, Ref<World3dWrapper>& out);
ZunResult MakeTextureWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out);
ZunResult MakeMaterialWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out);

}  // namespace ruvi
