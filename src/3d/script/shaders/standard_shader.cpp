// The standard shader's script value: its material's colours, blend and shininess, its drawing switches, and the
// names it leaves to its material or passes on along its chain, whose first other kind also gives its type.
#include <array>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "3d/base/material.h"
#include "3d/render/effects/material_effect.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/programmable_shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/shaders/shader_wrapper.h"
#include "3d/script/shaders/texture_layers.h"
#include "3d/script/support/chain_steps.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "graphics/color/color_record.h"

namespace ruvi {
namespace {

constexpr ShaderStyle kStandardStyle = {Kind3d::Shader, 89, "shader"};

enum Property : int32_t {
  kBlend = 24,
  kTransparent,
  kFlat,
  kRenderStyle,
  kShininess,
  kEmissive,
  kAmbient,
  kDiffuse,
  kSpecular,
  kUseDiffuseWithTexture,
  kMultiTexturing,
  kAlphaSort,
};

// The material's colours, by property.
struct ColorRow {
  Property property;
  QLXRESULT (QLXMaterialResource::*get)(QLXVector3*);
  QLXRESULT (QLXMaterialResource::*set)(float, float, float);
};
constexpr ColorRow kColors[] = {
    {kEmissive, &QLXMaterialResource::GetEmission, &QLXMaterialResource::SetEmission},
    {kAmbient, &QLXMaterialResource::GetAmbient, &QLXMaterialResource::SetAmbient},
    {kDiffuse, &QLXMaterialResource::GetDiffuse, &QLXMaterialResource::SetDiffuse},
    {kSpecular, &QLXMaterialResource::GetSpecular, &QLXMaterialResource::SetSpecular},
};

// The drawing switches kept in the flags word.
struct FlagRow {
  Property property;
  uint32_t mask;
};
constexpr FlagRow kFlags[] = {
    {kFlat, lit_flag::kFlat},
    {kUseDiffuseWithTexture, lit_flag::kDiffuseWithTexture},
};

constexpr int32_t kPoint = 0, kWire = 1, kFill = 2;
// How many of a programmable effect's names a standard shader's dbgPropList takes.
constexpr size_t kListedEffectNames = 20;
constexpr std::string_view kRenderStyles[] = {"point", "wire", "fill"};

class CZun3dShaderLitTexture final : public ShaderWrapper {
 public:
  CZun3dShaderLitTexture(CZun3dWorld& world, QLXShaderLitTexture& shader)
      : ShaderWrapper(world, shader, kStandardStyle), lit_(&shader) {}

  void detach() override {
    lit_.reset();
    ShaderWrapper::detach();
  }

  // The first shader along the chain that is of another kind, or has no next shader, says what the chain is.
  ZunResult getType(Symbol& out) override {
    Ref<IZunMmXValue> next;
    if (const ZunResult result = nextValue(next); failed(result)) return result;
    if (const auto shader = next ? query<IZun3dShader>(*next) : nullptr) return shader->getType(out), kOk;
    return ShaderWrapper::getType(out);
  }

  // A layer whose texture was deleted reads VOID through #texture, but textureList stops at it.
  std::string FailureText(ZunResult result, Symbol name) override {
    if (const uint32_t layer = std::exchange(deletedLayer_, 0);
        layer != 0 && name == symbolFor("textureList") && alive()) {
      std::string shader;
      getName(shader);
      return fmt::format(
          "Layer {} of the textureList of the shader \"{}\" holds a texture that was deleted from its "
          "3D world: set the layer to a texture, or to VOID",
          layer, shader);
    }
    const auto [property, layer] = std::exchange(outsideLayer_, {});
    // A set of a layer that no shader has is refused for its layer, whatever the value.
    std::string words = ShaderWrapper::FailureText(result, name);
    if (property == name && alive()) {
      std::string shader;
      getName(shader);
      words = fmt::format("The shader \"{}\" has eight texture layers, 1 to 8: {}[{}] is none of them", shader,
                          sym_GetName(name), layer);
    }
    return words;
  }

  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (!alive()) return kErr3dGone;
    // Transforms change in place, each step of the chain on the layer itself.
    if (const ZunResult result =
            LayerTransformReference(layers(), *this, LookupPropertyIndex(Kind3d::Shader, property), indexes, out);
        result != kErrNoSuchProperty) {
      return result;
    }
    // So do its colours, a channel at a time.
    if (ShaderWrapper::AccessPropRef(self, property, indexes, out) == kOk) return kOk;
    return ValueStep(GetProp(self, property, indexes, out), out);
  }

 protected:
  ZunResult CountElements(Symbol property, int32_t& count) override {
    if (!IsTextureListProperty(LookupPropertyIndex(Kind3d::Shader, property))) return kErrNoSuchProperty;
    return count = 8, kOk;
  }

  // A programmable shader behind this one adds the names of its effect, all but the effect's type, in the effect's
  // order; a step that fails adds none.
  ZunResult appendDebugNames(ScriptValue& list) override {
    Ref<IZunMmXValue> next;
    if (failed(nextValue(next)) || !next) return kOk;
    const auto shader = query<IZun3dShader>(*next);
    Ref<QLXShader> engine;
    if (!shader || failed(shader->getEngineObject(engine))) return kOk;
    const auto programmable = qlxQuery<QLXShaderProgrammable>(engine.get());
    QLXSceneGraph* graph = nullptr;
    Ref<QLXPalette> effects;
    Ref<QLXUnknown> held;
    if (!programmable || qlxFailed(programmable->GetSceneGraph(&graph)) || !graph ||
        qlxFailed(graph->GetPalette(QLXPaletteType::MaterialEffects, &effects)) ||
        qlxFailed(effects->GetResourcePtr(programmable->GetMaterialEffectId(), &held))) {
      return kOk;
    }
    const auto effect = qlxQuery<QLXMaterialEffect>(held);
    std::array<std::string, kListedEffectNames> names;
    auto count = static_cast<uint32_t>(names.size());
    if (!effect || qlxFailed(effect->GetPropertyNames(names.data(), &count))) return kOk;
    for (uint32_t i = 0; i < count; ++i) {
      if (names[i] != "type") lists().Append(list, symbolFor(names[i]));
    }
    return kOk;
  }

  ZunResult getOwn(int32_t index, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (IsTextureLayerProperty(index)) {
      outsideLayer_ = {};
      const ZunResult result = GetTextureLayerProperty(layers(), index, indexes, out);
      if (failed(result) && property == symbolFor("textureList"))
        deletedLayer_ = LayerOfDeletedTexture(layers(), indexes);
      noteOutsideLayer(result, property, indexes);
      return result;
    }
    for (const ColorRow& row : kColors) {
      if (row.property != index) continue;
      QLXVector3 color;
      if (const ZunResult result = gatedMaterial([&](QLXMaterialResource& m) { return (m.*row.get)(&color); });
          failed(result)) {
        return result;
      }
      out = colorValue(EngineColor(color.x, color.y, color.z));
      return out.isVoid() ? kErrTypeMismatch : kOk;
    }
    for (const FlagRow& row : kFlags) {
      if (row.property == index) return out = (lit_->GetFlags() & row.mask) ? 1 : 0, kOk;
    }
    switch (index) {
      case kBlend:
      case kShininess: {
        float fraction = 0;
        const ZunResult result = gatedMaterial([&](QLXMaterialResource& m) {
          return index == kBlend ? m.GetOpacity(&fraction) : m.GetShininess(&fraction);
        });
        if (failed(result)) return result;
        out = PercentOf(fraction);
        return kOk;
      }
      case kTransparent: {
        bool transparent = false;
        const ZunResult result = gatedMaterial([&](QLXMaterialResource& m) { return m.GetTransparent(&transparent); });
        if (failed(result)) return result;
        return out = transparent ? 1 : 0, kOk;
      }
      case kRenderStyle: {
        const uint32_t flags = lit_->GetFlags();
        const int32_t style = (flags & lit_flag::kPoints) ? kPoint : (flags & lit_flag::kWire) ? kWire : kFill;
        out = symbolValue(kRenderStyles[style]);
        return kOk;
      }
      case kMultiTexturing: return out = lit_->GetMultiTexturing() ? 1 : 0, kOk;
      case kAlphaSort: return out = lit_->GetAlphaSort() ? 1 : 0, kOk;
      default:
        return passOn(property, [&](IZunMmXValue& material) {
          return material.GetProp(ScriptValue::makeVoid(), property, indexes, out);
        });
    }
  }

  ZunResult setOwn(int32_t index, Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    if (IsTextureLayerProperty(index)) {
      outsideLayer_ = {};
      const ZunResult result = SetTextureLayerProperty(layers(), index, indexes, value);
      noteOutsideLayer(result, property, indexes);
      return result;
    }
    for (const ColorRow& row : kColors) {
      if (row.property != index) continue;
      ColorRecord color;
      if (const ZunResult result = valueColor(value, color); failed(result)) return result;
      const auto floats = ScriptColor(callback(), color);
      return material([&](QLXMaterialResource& m) { return (m.*row.set)(floats[0], floats[1], floats[2]); });
    }
    for (const FlagRow& row : kFlags) {
      if (row.property != index) continue;
      bool on = false;
      if (const ZunResult result = FlagOf(utils(), value, on); failed(result)) return result;
      const uint32_t flags = lit_->GetFlags();
      lit_->SetFlags(on ? flags | row.mask : flags & ~row.mask);
      return kOk;
    }
    switch (index) {
      case kBlend:
      case kShininess: {
        double percent = 0;
        if (const ZunResult read = ReadFiniteNumber(utils(), value, percent); failed(read))
          return read == kErrOutOfRange ? read : kErrTypeMismatch;
        // The engine keeps its value for one outside 0 to 100, and scripts hear nothing of it.
        const float fraction = FractionOf(percent);
        material([&](QLXMaterialResource& m) {
          return index == kBlend ? m.SetOpacity(fraction) : m.SetShininess(fraction);
        });
        return kOk;
      }
      case kTransparent: {
        bool on = false;
        if (const ZunResult result = FlagOf(utils(), value, on); failed(result)) return result;
        material([&](QLXMaterialResource& m) { return m.SetTransparent(on); });
        return kOk;
      }
      case kRenderStyle: {
        Symbol style{};
        if (const ZunResult result = utils().ValueToSymbol(value, style); failed(result)) return result;
        int32_t chosen = 0;
        while (chosen < 3 && symbolFor(kRenderStyles[chosen]) != style) ++chosen;
        if (chosen == 3) return kErrTypeMismatch;
        uint32_t flags = lit_->GetFlags() & ~(lit_flag::kPoints | lit_flag::kWire);
        if (chosen == kPoint) flags |= lit_flag::kPoints;
        if (chosen == kWire) flags |= lit_flag::kWire;
        lit_->SetFlags(flags);
        return kOk;
      }
      case kMultiTexturing: {
        int64_t number = 0;
        if (const ZunResult result = utils().ValueToInteger(value, number); failed(result)) return result;
        lit_->SetMultiTexturing(ScriptFlag(number));
        return kOk;
      }
      case kAlphaSort: {
        bool on = false;
        if (const ZunResult result = FlagOf(utils(), value, on); failed(result)) return result;
        lit_->SetAlphaSort(on);
        return kOk;
      }
      default:
        return passOn(property, [&](IZunMmXValue& material) { return material.SetProp(property, indexes, value); });
    }
  }

 private:
  TextureLayerAccess layers() { return {*world_, *lit_, *this}; }

  // The layer, from 1, that the last failed read of textureList met a deleted texture in; 0 for none.
  uint32_t deletedLayer_ = 0;
  // The list and the layer number of the last read or set of a layer outside 1 to 8.
  std::pair<Symbol, int64_t> outsideLayer_{};

  // A layer that no shader has is refused in words that say which layers there are.
  void noteOutsideLayer(ZunResult result, Symbol property, ValueSpan indexes) {
    if (failed(result) && indexes.size() == 1 && indexes[0].isInteger() &&
        (indexes[0].integer() < 1 || indexes[0].integer() > 8)) {
      outsideLayer_ = {property, indexes[0].integer()};
    }
  }

  // The material that the shader's material id names, in the world's material palette.
  ZunResult lookUpMaterial(Ref<QLXMaterialResource>& out) {
    QLXSceneGraph* graph = nullptr;
    Ref<QLXPalette> materials;
    if (const ZunResult result = MapEngineResult(lit_->GetSceneGraph(&graph)); failed(result)) return result;
    if (!graph) return kErr3dGone;
    if (const ZunResult result = MapEngineResult(graph->GetPalette(QLXPaletteType::Materials, &materials));
        failed(result)) {
      return result;
    }
    const QLXRESULT found = materials->GetResourcePtr(lit_->GetMaterialId(), &out);
    if (qlxFailed(found)) return MapEngineResult(found);
    return out ? kOk : kErr3dNotFound;
  }

  template <class Operation>
  ZunResult material(Operation operation) {
    Ref<QLXMaterialResource> found;
    if (const ZunResult result = lookUpMaterial(found); failed(result)) return result;
    return MapEngineResult(operation(*found));
  }

  // The material's values read as gone while the shader does not use its material.
  template <class Operation>
  ZunResult gatedMaterial(Operation operation) {
    if (!(lit_->GetFlags() & lit_flag::kLighting)) return kErr3dGone;
    return material(operation);
  }

  // A name of the material goes to the material's script value; kPassOn sends any other along the chain.
  template <class Operation>
  ZunResult passOn(Symbol property, Operation operation) {
    if (LookupPropertyIndex(Kind3d::Material, property) == kNoSuchName) return kPassOn;
    if (!(lit_->GetFlags() & lit_flag::kLighting)) return kErr3dGone;
    Ref<QLXMaterialResource> found;
    if (const ZunResult result = lookUpMaterial(found); failed(result)) return result;
    ScriptValue value;
    if (const ZunResult result = world_->valueOf(Family3d::Materials, found.get(), value); failed(result)) {
      return result;
    }
    Ref<IZunMmXValue> object;
    if (const ZunResult result = unwrap(value, object); failed(result)) return result;
    return operation(*object);
  }

  Ref<QLXShaderLitTexture> lit_;
};

}  // namespace

ZunResult MakeStandardShaderWrapper(CZun3dWorld& world, QLXShader& shader, Ref<World3dWrapper>& out) {
  const auto lit = qlxQuery<QLXShaderLitTexture>(&shader);
  if (!lit) return kErrNoInterface;
  out = makeRef<CZun3dShaderLitTexture>(world, *lit);
  return kOk;
}

}  // namespace ruvi
