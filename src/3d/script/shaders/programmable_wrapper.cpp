// The script value of a programmable shader. It answers the named, typed properties of the material effect it
// draws with, which every programmable shader of its kind in the world shares, and the lists of lights the effect
// may and may not use; its type and string form come from the effect's "type".
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "3d/render/effects/material_effect.h"
#include "3d/render/shaders/programmable_shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/shaders/shader_wrapper.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

// Places in the shader table.
constexpr int32_t kFirstColour = 29, kLastColour = 32;
constexpr int32_t kLightInclusionList = 40, kLightExclusionList = 41;
constexpr int32_t kDebugPropList = 6;
// The type constant handed to the base class, whose getType is the fallback when neither a next
// shader nor the effect gives a type.
constexpr int32_t kStandardTypeConstant = 89;

// Property types of material effects.
constexpr int32_t kInteger = 1, kFloat = 2, kVector = 5, kMatrix = 6;

// Works with two kinds: property and method names are looked up in the row of Kind3d::Shader,
// while the ilk and the debug names come from Kind3d::NormalMap. Values are not kept here; getOwn
// and setOwn fetch the effect anew on each call, so a changed effect id is followed at once.
class CZun3dShaderProgrammable final : public ShaderWrapper {
 public:
  CZun3dShaderProgrammable(CZun3dWorld& world, QLXShaderProgrammable& shader)
      : ShaderWrapper(world, shader, {Kind3d::Shader, kStandardTypeConstant, ""}), engine_(&shader) {}

  // engine_ and the base's common_ refer to the same shader, so both have to let go. With engine_
  // null, effectOf answers false.
  void detach() override {
    engine_.reset();
    ShaderWrapper::detach();
  }

  // The next shader's type, else the kind its effect was made for, else #standard.
  ZunResult getType(Symbol& out) override {
    if (!alive()) return kErr3dGone;
    Ref<IZunMmXValue> next;
    if (succeeded(nextValue(next)) && next) {
      // The next shader may ask its own next in turn, so in a chain of three the last one's type
      // comes back through the first. The walk relies on the chain having an end, which
      // setNextShader guards.
      if (const auto shader = query<IZun3dShader>(*next)) return shader->getType(out), kOk;
    }
    // The base fills in its constant first, and the effect's kind replaces it only when it can be
    // read, so `out` is set either way.
    ShaderWrapper::getType(out);
    if (int32_t kind = 0; effectKind(kind)) out = static_cast<Symbol>(kind);
    return kOk;
  }

  // A name needs both a place from 3 to 18 and a match in isListProperty. The count does not
  // depend on the textures in use or on the shader being alive.
  ZunResult CountElements(Symbol property, int32_t& count) override {
    const int32_t index = LookupPropertyIndex(Kind3d::Shader, property);
    // The list properties of the shader table, which the standard shader holds for eight layers.
    if (index >= 3 && index <= 18 && isListProperty(property)) return count = 8, kOk;
    return kErrNoSuchProperty;
  }

  // Leaves the result untouched, where the base class would hand out a held colour.
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return alive() ? kOk : kErr3dGone;
  }

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    const int32_t index = CommonMethodIndex(Kind3d::Shader, call.method);
    // A dead one answers as the other shaders do: `put` and `string` go on to the player, which shows it as void.
    if (!alive()) return IsCommonShaderMethod(index) ? common_.callMethod(callback(), call) : kErr3dGone;
    if (index != kDebugPropList) return kErrNoSuchMethod;
    if (failed(lists().NewList(call.result))) return kErrNoSuchMethod;
    // The names come from the NormalMap kind, not from the kind in style_ that the base method
    // would use. appendDebugNames is not called here.
    for (const Symbol name : ListPropertyNames(Kind3d::NormalMap, false)) lists().Append(call.result, name);
    return kOk;
  }

  // The word is read from the effect at each call, and the outcome of getName goes along with the
  // name so that NamedStringRep can tell a failed name from an empty one.
  ZunResult StringRep(ScriptValue& text) override {
    std::string name;
    const ZunResult named = getName(name);
    return NamedStringRep(kindWord(), named, name, text);
  }

  ZunResult GetIlk(Symbol& ilk) override {
    if (!alive()) return kErr3dGone;
    ilk = KindSymbol(Kind3d::NormalMap);
    return kOk;
  }

  // Needs no live shader, since only the kind is compared.
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override {
    return AnswerIlk(callback(), KindSymbol(Kind3d::NormalMap), asked, answer);
  }

 protected:
  // Colours and light lists are settled first by their place in the table; what is left is looked
  // up by name in the effect. No path here answers kPassOn itself, so a name the effect lacks ends
  // as kErr3dNotFound and is not passed to the next shader.
  ZunResult getOwn(int32_t index, Symbol property, ValueSpan, ScriptValue& out) override {
    if (index >= kFirstColour && index <= kLastColour) {
      // The effect's programs take their colours from the engine side; a programmable shader keeps none.
      out = colorValue(ColorRecord::fromRgb(0, 0, 0));
      return kOk;
    }
    if (index == kLightInclusionList || index == kLightExclusionList) return readLights(index, out);
    Ref<QLXMaterialEffect> effect;
    if (!effectOf(effect)) return kErr3dNotFound;
    int32_t type = 0;
    const void* data = nullptr;
    if (qlxFailed(effect->GetProperty(std::string(sym_GetName(property)), &type, &data))) return kErr3dNotFound;
    if (type == kFloat) {
      float value = 0;
      // The effect hands out an untyped pointer, and the type beside it says how to read it.
      // Copying the bytes avoids any demand on their alignment.
      std::memcpy(&value, data, sizeof value);
      out = static_cast<double>(value);
    } else if (type == kInteger) {
      int32_t value = 0;
      std::memcpy(&value, data, sizeof value);
      out = static_cast<int64_t>(value);
    } else if (type != kVector && type != kMatrix) {
      return kErr3dNotFound;
    }
    return kOk;
  }

  ZunResult setOwn(int32_t index, Symbol property, ValueSpan, const ScriptValue& value) override {
    if (index >= kFirstColour && index <= kLastColour) {
      ColorRecord colour;
      // Only the outcome of the conversion counts: a value that is no colour is refused, and a
      // colour is accepted and then dropped.
      return valueColor(value, colour);
    }
    if (index == kLightInclusionList || index == kLightExclusionList) return writeLights(index, value);
    Ref<QLXMaterialEffect> effect;
    if (!effectOf(effect)) return kErr3dNotFound;
    int32_t type = 0;
    std::vector<uint8_t> data;
    // Sizes the buffer to exactly the value's bytes, which the effect then reads according to
    // `type`. An integer or a float takes 4 bytes. Both must be set together in each case below.
    const auto put = [&data](const auto& v) {
      data.resize(sizeof v);
      std::memcpy(data.data(), &v, sizeof v);
    };
    const auto vectors = query<IZunMmVectorServices>(callback());
    // The type sent follows the script value, not the type the effect holds now, so 1 goes out as
    // an integer and 1.0 as a float. Values of other types are refused before the effect is
    // touched.
    switch (utils().ValueType(value)) {
      case MmValueType::Integer: {
        int64_t number = 0;
        utils().ValueToInteger(value, number);
        type = kInteger, put(static_cast<int32_t>(number));
        break;
      }
      case MmValueType::Float: {
        double number = 0;
        utils().ValueToFloat(value, number);
        const auto finite = FiniteFloat(number);
        // Refused here, so that no number without a finite float form gets into the effect.
        if (!finite) return kErrOutOfRange;
        type = kFloat, put(*finite);
        break;
      }
      case MmValueType::Vector: {
        MmVector vector{};
        if (!vectors || failed(vectors->ValueToVector(value, vector))) return kErrBadParam;
        // One check covers the vector before its bytes are copied; a component that is not finite
        // refuses it as a whole.
        if (!IsFiniteVector(vector)) return kErrOutOfRange;
        type = kVector, put(vector);
        break;
      }
      case MmValueType::Transform: {
        MmMatrix matrix{};
        if (!vectors || failed(vectors->TransformToMatrix(value, matrix))) return kErrBadParam;
        type = kMatrix, put(matrix);
        break;
      }
      default: return kErrBadParam;
    }
    const ZunResult result = MapEngineResult(
        effect->SetProperty(std::string(sym_GetName(property)), symbolNumber(property), type, data.data()));
    // An effect keeps no vectors, and the code it refuses one with would be told as a property not there.
    if (failed(result) && type == kVector) {
      // The words wait here until FailureText asks for them; the set still returns the engine's
      // mapped error.
      refusedVector_ = {property, fmt::format("The {} keeps no vector for #{}: its effect holds integers, floats and "
                                              "transforms",
                                              messageWord(), sym_GetName(property))};
    }
    return result;
  }

  // The stored words are taken out on any call, even for another name, so they are told once at
  // most and cannot turn up with a later failure. Without a match the base class finds the words.
  std::string FailureText(ZunResult result, Symbol name) override {
    auto [property, words] = std::exchange(refusedVector_, {});
    return property == name && !words.empty() ? words : ShaderWrapper::FailureText(result, name);
  }

 private:
  bool isListProperty(Symbol property) const {
    static constexpr std::string_view kLists[] = {"textureList",       "textureModeList",   "textureTransformList",
                                                  "wrapTransformList", "textureRepeatList", "blendFunctionList",
                                                  "blendSourceList",   "blendConstantList"};
    for (const std::string_view name : kLists) {
      if (sym_NameStoreFind(name, false) == property) return true;
    }
    return false;
  }

  // The effect the shader draws with, from its world's material-effect palette.
  bool effectOf(Ref<QLXMaterialEffect>& out) {
    QLXSceneGraph* graph = nullptr;
    Ref<QLXPalette> effects;
    Ref<QLXUnknown> held;
    if (!engine_ || qlxFailed(engine_->GetSceneGraph(&graph)) || !graph ||
        qlxFailed(graph->GetPalette(QLXPaletteType::MaterialEffects, &effects)) ||
        qlxFailed(effects->GetResourcePtr(engine_->GetMaterialEffectId(), &held))) {
      return false;
    }
    out = qlxQuery<QLXMaterialEffect>(held);
    return out != nullptr;
  }

  // The kind its effect was made for, as its string form begins.
  std::string kindWord() {
    int32_t kind = 0;
    return alive() && effectKind(kind) ? std::string(sym_GetName(static_cast<Symbol>(kind))) : std::string();
  }
  std::string messageWord() override {
    const std::string kind = kindWord();
    return kind.empty() ? "shader" : kind + " shader";
  }

  // The effect stores its kind as the number of a symbol, which callers cast back to Symbol.
  // `kind` is left alone when the answer is false.
  bool effectKind(int32_t& kind) {
    Ref<QLXMaterialEffect> effect;
    int32_t type = 0;
    const void* data = nullptr;
    if (!effectOf(effect) || qlxFailed(effect->GetProperty("type", &type, &data)) || type != kInteger) return false;
    std::memcpy(&kind, data, sizeof kind);
    return true;
  }

  // The list is built in the engine's order. A failure part of the way leaves `out` holding the
  // lights added so far.
  ZunResult readLights(int32_t index, ScriptValue& out) {
    Symbol type{};
    if (failed(getType(type))) return kErr3dNotSupported;
    if (const ZunResult result = lists().NewList(out); failed(result)) return result;
    std::vector<QLXLight*> lights;
    if (engine_) {
      index == kLightInclusionList ? engine_->GetLightInclusionList(&lights) : engine_->GetLightExclusionList(&lights);
    }
    for (QLXLight* light : lights) {
      // A light without a wrapper stays void but still takes its place, so the script's list is as
      // long as the engine's.
      ScriptValue element = ScriptValue::makeVoid();
      if (World3dWrapper* wrapper = WrapperOf(*light)) {
        if (const ZunResult result = wrapper->value(element); failed(result)) return result;
      }
      if (const ZunResult result = lists().Append(out, element); failed(result)) return result;
    }
    return kOk;
  }

  // The whole list is checked and gathered before the engine is told, so one bad element leaves
  // the shader's lights as they were.
  ZunResult writeLights(int32_t index, const ScriptValue& value) {
    Symbol type{};
    if (failed(getType(type))) return kErr3dNotSupported;
    // Anything but a list changes nothing.
    if (utils().ValueType(value) != MmValueType::List) return kOk;
    const int32_t count = lists().Count(value);
    std::vector<QLXLight*> lights;
    // Keeps a reference to each light while the bare pointers in `lights` are in use, up to the
    // end of the call that sets them.
    std::vector<Ref<QLXLight>> held;
    // Script lists count from 1.
    for (int32_t i = 1; i <= count; ++i) {
      ScriptValue element;
      if (const ZunResult result = lists().GetAt(value, i, element); failed(result)) return result;
      if (!element.isObject()) return kErrTypeMismatch;
      Ref<World3dWrapper> wrapper;
      if (const ZunResult result = unwrap(element, wrapper); failed(result)) return result;
      // A wrapper that has lost its light and a wrapper of something else both end as null, and
      // are refused alike.
      Ref<QLXLight> light = wrapper->alive() ? qlxQuery<QLXLight>(wrapper->object()) : nullptr;
      if (!light) return kErrNoInterface;
      lights.push_back(light.get());
      held.push_back(std::move(light));
    }
    if (engine_) {
      // An empty script list arrives here as a count of 0 and is still sent to the engine.
      const auto n = static_cast<uint32_t>(lights.size());
      index == kLightInclusionList ? engine_->SetLightInclusionList(lights.data(), n)
                                   : engine_->SetLightExclusionList(lights.data(), n);
    }
    return kOk;
  }

  // The same shader as in common_, under the interface that has the effect id and the light lists.
  Ref<QLXShaderProgrammable> engine_;
  // The property and words of the last vector an effect refused; empty once FailureText has run.
  std::pair<Symbol, std::string> refusedVector_;
};

}  // namespace

// Leaves `out` as it was when the shader is not programmable.
ZunResult MakeProgrammableShaderWrapper(CZun3dWorld& world, QLXShader& shader, Ref<World3dWrapper>& out) {
  const auto programmable = qlxQuery<QLXShaderProgrammable>(&shader);
  if (!programmable) return kErrNoInterface;
  out = makeRef<CZun3dShaderProgrammable>(world, *programmable);
  return kOk;
}

}  // namespace ruvi
