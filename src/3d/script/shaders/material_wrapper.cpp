// A material's script value: its emission, blend as a percentage, shininess and elasticity as the engine keeps them.
// The other colours are reached through the shaders that draw with the material.
#include "3d/base/material.h"
#include "3d/script/shaders/shader_wrapper.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

// Compared with what LookupPropertyIndex answers for the material kind, so they must agree with
// the order of that table.
constexpr int32_t kName = 0, kEmission = 3, kBlend = 4, kShininess = 5, kElasticity = 7;

// Holds the engine material from construction until detach. After that the value, the properties
// and GetIlk answer kErr3dGone, while StringRep and IsIlk, which need no engine object, go on
// answering.
class CZun3dMaterial final : public ModuleObject<DefaultValue, World3dWrapper> {
 public:
  CZun3dMaterial(IZunCallback& callback, QLXMaterialResource& material)
      : ModuleObject(callback), material_(&material) {}

  // The cached value was made from this very object, so it is let go together with the material. A
  // null material_ is what marks the wrapper as dead.
  void detach() override {
    material_.reset();
    cached_ = ScriptValue();
  }
  bool alive() const override { return material_ != nullptr; }
  QLXMarker* object() const override { return material_.get(); }
  ZunResult value(ScriptValue& out) override { return alive() ? CachedValue(*this, *this, cached_, out) : kErr3dGone; }

  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult CountElements(Symbol, int32_t&) override { return kErrNoSuchProperty; }

  // A dead material answers kErr3dGone for unknown names too, because the check comes before the
  // switch. An engine failure is mapped and returned with `out` untouched.
  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) override {
    const int32_t index = LookupPropertyIndex(Kind3d::Material, property);
    if (!alive()) return kErr3dGone;
    float number = 0;
    switch (index) {
      case kEmission: {
        QLXVector3 color;
        if (const ZunResult result = MapEngineResult(material_->GetEmission(&color)); failed(result)) return result;
        const auto colors = query<IZunMmColor>(callback());
        if (!colors) return kErrNoInterface;
        // The engine's floats become bytes on the way to the script, so an emission channel of 0.5
        // reads as 127.
        out = colors->ColorToValue(EngineColor(color.x, color.y, color.z));
        return kOk;
      }
      case kBlend:
        if (const ZunResult result = MapEngineResult(material_->GetOpacity(&number)); failed(result)) return result;
        // An opacity of 0.25 reads as a blend of 25.
        return out = PercentOf(number), kOk;
      case kShininess:
        if (const ZunResult result = MapEngineResult(material_->GetShininess(&number)); failed(result)) return result;
        return out = static_cast<double>(number), kOk;
      case kElasticity:
        if (const ZunResult result = MapEngineResult(material_->GetElasticity(&number)); failed(result)) return result;
        return out = static_cast<double>(number), kOk;
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue& value) override {
    const int32_t index = LookupPropertyIndex(Kind3d::Material, property);
    if (!alive()) return kErr3dGone;
    // The name is a known property that cannot be set, and is told apart from a name the table
    // does not hold.
    if (index == kName) return kErrAccessNotSupported;
    if (index == kEmission) {
      const auto colors = query<IZunMmColor>(callback());
      if (!colors) return kErrNoInterface;
      ColorRecord color;
      if (const ZunResult result = colors->ValueToColor(value, color); failed(result)) return result;
      // The script's colour goes back to three floats here, the form in which the engine takes an
      // emission.
      const auto rgb = ScriptColor(callback(), color);
      return MapEngineResult(material_->SetEmission(rgb[0], rgb[1], rgb[2]));
    }
    // Unknown names are refused before the value is read, so a bad name with a bad value is told
    // as a bad name.
    if (index != kBlend && index != kShininess && index != kElasticity) return kErrNoSuchProperty;
    double number = 0;
    // The three properties left are plain numbers. One reading serves them, and a value that fails
    // it never reaches the engine.
    if (const ZunResult result = ReadFiniteNumber(utils(), value, number); failed(result)) return result;
    switch (index) {
      // A blend of 50 is handed over as 0.5.
      case kBlend:
        // A blend outside 0 to 100 is kept out by the engine without a word to the script.
        material_->SetOpacity(FractionOf(number));
        return kOk;
      case kShininess: return MapEngineResult(material_->SetShininess(static_cast<float>(number)));
      default: return MapEngineResult(material_->SetElasticity(static_cast<float>(number)));
    }
  }

  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return kErrAccessNotSupported;
  }
  ZunResult CallMethod(ZunMmCallInfo&) override { return kErrNoSuchMethod; }
  ZunResult StringRep(ScriptValue& text) override { return text = "material", kOk; }
  ZunResult GetIlk(Symbol& ilk) override {
    if (!alive()) return kErr3dGone;
    ilk = KindSymbol(Kind3d::Material);
    return kOk;
  }
  std::string FailureText(ZunResult result, Symbol) override { return GoneFailureText(result, Kind3d::Material); }
  // Compares kinds only, with no look at the engine object, so it needs no check that the material
  // is alive.
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override {
    return AnswerIlk(callback(), KindSymbol(Kind3d::Material), asked, answer);
  }

 private:
  Ref<QLXMaterialResource> material_;
  ScriptValue cached_;
};

}  // namespace

// Fails with kErrNoInterface and leaves `out` as it was when the object is no material. The
// wrapper takes only the world's callback and keeps no pointer to the world.
ZunResult MakeMaterialWrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
  const auto material = qlxQuery<QLXMaterialResource>(&object);
  if (!material) return kErrNoInterface;
  out = makeRef<CZun3dMaterial>(world.callback(), *material);
  return kOk;
}

}  // namespace ruvi
