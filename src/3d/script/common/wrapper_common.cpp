/*
 * Property reads and writes arrive here by index and are turned into calls on the typed wrapper
 * interfaces, while ShaderCommonState supplies the shader side of those calls from the engine
 * shader it holds. Writes to a chain property all pass through setChainLink, so generators,
 * parameters and shaders accept the same values. A wrapper can outlive its engine object: once
 * that is gone, the state's getters answer kErr3dGone, and the string form turns this into void.
 */
#include "3d/script/common/wrapper_common.h"

#include "3d/base/shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {
namespace {

// Generators and shaders share these positions; parameter objects have no type, so their chain
// link sits at 1 instead of 2.
constexpr int32_t kNameIndex = 0, kTypeIndex = 1, kChainIndex = 2;
constexpr int32_t kParamNameIndex = 0, kParamChainIndex = 1;
constexpr uint32_t kShaderPalette = 3;

// One rule for every property that names the next object of a chain: void and 0 clear it, other integers are the
// wrong type, objects are asked for the interface (what they lack clears it), anything else is left alone.
template <class Interface, class Apply>
ZunResult setChainLink(const ModuleServices& services, const ScriptValue& value, Apply apply) {
  // Void and 0 reach apply as null, 5 is a type mismatch, and a string returns kOk without apply
  // being called, so the chain stays as it was.
  if (value.isVoid() || (value.isInteger() && value.integer() == 0)) return apply(nullptr);
  if (value.isInteger()) return kErrTypeMismatch;
  if (!value.isObject()) return kOk;
  Ref<IZunMmXValue> object;
  Ref<Interface> next;
  // A failed unwrap returns before apply, leaving the existing link in place.
  if (const ZunResult result = services.unwrap(value, object); failed(result)) return result;
  next = query<Interface>(*object);
  return apply(next.get());
}

}  // namespace

// The output is written only after the getter succeeds. Index 2, the modifier, falls through to
// kErrNoSuchProperty, so a class has to answer it before or instead of calling this.
ZunResult GetGeneratorCommonProp(IZun3dGenerator& generator, int32_t index, ScriptValue& out) {
  if (index == kNameIndex) {
    std::string name;
    if (const ZunResult result = generator.getName(name); failed(result)) return result;
    out = name;
    return kOk;
  }
  if (index == kTypeIndex) {
    Symbol type{};
    if (const ZunResult result = generator.getType(type); failed(result)) return result;
    out = type;
    return kOk;
  }
  return kErrNoSuchProperty;
}

ZunResult SetGeneratorCommonProp(const ModuleServices& services, IZun3dGenerator& generator, int32_t index,
                                 const ScriptValue& value) {
  // Every other index, even one that names no property, gets the same refusal on writing, unlike
  // reading, which answers kErrNoSuchProperty.
  if (index != kChainIndex) return kErrAccessNotSupported;
  return setChainLink<IZun3dGenerator>(services, value,
                                       [&](IZun3dGenerator* next) { return generator.setModifier(next); });
}

ZunResult CallGeneratorCommonMethod(IZunCallback& callback, IZun3dGenerator& generator, Kind3d kind,
                                    ZunMmCallInfo& call) {
  return DeadWrapperMethod(callback, !generator.isAlive(), kind, call);
}

ZunResult GetModParamCommonProp(IZun3dModParam& parameter, int32_t index, ScriptValue& out) {
  if (index == kParamNameIndex) return kErrAccessNotSupported;
  if (index != kParamChainIndex) return kErrNoSuchProperty;
  ScriptValue next;
  if (const ZunResult result = parameter.getNextParam(next); failed(result)) return result;
  // The interface reports the end of the chain as void but scripts read 0, a value that
  // setChainLink also accepts to clear the link.
  out = next.isVoid() ? ScriptValue(0) : next;
  return kOk;
}

ZunResult SetModParamCommonProp(const ModuleServices& services, IZun3dModParam& parameter, int32_t index,
                                const ScriptValue& value) {
  if (index != kParamChainIndex) return kErrAccessNotSupported;
  return setChainLink<IZun3dModParam>(services, value,
                                      [&](IZun3dModParam* next) { return parameter.setNextParam(next); });
}

ZunResult CallModParamCommonMethod() { return kErrNotSupported; }

ZunResult GetShaderCommonProp(IZun3dShader& shader, int32_t index, ScriptValue& out) {
  switch (index) {
    case kNameIndex: {
      std::string name;
      if (const ZunResult result = shader.getName(name); failed(result)) return result;
      out = name;
      return kOk;
    }
    case kTypeIndex: {
      Symbol type{};
      if (const ZunResult result = shader.getType(type); failed(result)) return result;
      out = type;
      return kOk;
    }
    case kChainIndex: {
      ScriptValue next;
      if (const ZunResult result = shader.getNextShader(next); failed(result)) return result;
      out = next.isVoid() ? ScriptValue(0) : next;
      return kOk;
    }
    default: return kErrNoSuchProperty;
  }
}

ZunResult SetShaderCommonProp(const ModuleServices& services, IZun3dShader& shader, int32_t index,
                              const ScriptValue& value) {
  if (index != kChainIndex) return kErrAccessNotSupported;
  return setChainLink<IZun3dShader>(services, value, [&](IZun3dShader* next) { return shader.setNextShader(next); });
}

// The old shader is released first, which also drops the cached value. The new shader's user data
// is not set here.
void ShaderCommonState::attach(QLXShader* shader) {
  release();
  shader_ = shader;
}

// The output is assigned even when dead, so it is null alongside kErr3dGone.
ZunResult ShaderCommonState::getEngineObject(Ref<QLXShader>& out) const {
  out = shader_;
  return alive() ? kOk : kErr3dGone;
}

ZunResult ShaderCommonState::getType(Symbol& out) const {
  if (!alive()) return kErr3dGone;
  out = ConstantSymbol(typeConstant_);
  return kOk;
}

ZunResult ShaderCommonState::getName(QLXSceneGraph* graph, std::string& out) const {
  out.clear();
  if (!alive()) return kErr3dGone;
  Ref<QLXPalette> shaders;
  uint32_t id = 0;
  // The name is found in steps: the palette, the shader's id in it by pointer, then the name of
  // that id. A missing graph or a failure at any step counts as having no name, not as an error.
  if (!graph || qlxFailed(graph->GetPalette(kShaderPalette, &shaders)) ||
      qlxFailed(shaders->FindByResourcePtr(static_cast<QLXMarker*>(shader_.get()), &id)) ||
      qlxFailed(shaders->GetName(id, &out))) {
    out.clear();
    return kOk;
  }
  // With a three-byte character at bytes 125 to 127, the cut at 126 would split it, so WrapperName
  // steps back and keeps 125 bytes.
  out = WrapperName(out);
  return kOk;
}

ZunResult ShaderCommonState::nextEngineShader(Ref<QLXShader>& out) const {
  out = nullptr;
  if (!alive()) return kErr3dGone;
  // The engine's result is not looked at; the output was set to null above, so it stays null
  // unless the call fills it.
  shader_->GetNextShader(&out);
  return kOk;
}

ZunResult ShaderCommonState::setNextShader(IZun3dShader* next) {
  if (!alive()) return kErr3dGone;
  Ref<QLXShader> engine;
  if (next) {
    // The next wrapper is resolved before the chain is touched, so if it cannot give its engine
    // shader, the current link survives.
    if (const ZunResult result = next->getEngineObject(engine); failed(result)) return result;
  }
  shader_->SetNextShader(engine.get());
  return kOk;
}

// Unlike release, this leaves the shader's user data untouched.
void ShaderCommonState::detach() {
  shader_ = nullptr;
  // The value refers to the wrapper: letting it go ends the cycle.
  cached_ = ScriptValue();
}

ZunResult ShaderCommonState::value(const ModuleServices& services, IZunMmXValue& self, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  // The none state means not wrapped yet. From the first success on, this object holds a value
  // that refers to its own wrapper, so the wrapper stays referenced until detach or release.
  if (cached_.isNone()) {
    if (const ZunResult result = services.wrap(self, cached_); failed(result)) return result;
  }
  out = cached_;
  return kOk;
}

ZunResult ShaderCommonState::callMethod(IZunCallback& callback, ZunMmCallInfo& call) const {
  return DeadWrapperMethod(callback, !alive(), kind_, call);
}

void ShaderCommonState::release() {
  // The user data has to be cleared before detach, which sets shader_ to null and leaves nothing
  // to reach it through.
  if (shader_) shader_->SetUserData(nullptr);
  detach();
}

// Takes the result of the name lookup along with the name: only kErr3dGone becomes void with kOk,
// and other failures pass through with the output untouched.
ZunResult NamedStringRep(std::string_view word, ZunResult named, std::string_view name, ScriptValue& out) {
  if (named == kErr3dGone) return out = ScriptValue::makeVoid(), kOk;
  if (failed(named)) return named;
  out = KindAndName(word, name);
  return kOk;
}

}  // namespace ruvi
