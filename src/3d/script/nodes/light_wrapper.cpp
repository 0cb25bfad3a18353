/*
 * Carries script reads and writes of a light's properties through to the resource that its node
 * names. getOwnProp and setOwnProp choose by property index and convert between script values and
 * engine floats or flag bits. A chained access such as l.color.red goes through AccessPropRef
 * instead, which hands out a small part object; that object reads the whole value, changes one
 * piece and writes the whole back through the wrapper's accessors. The wrapper and the part keep
 * no copy of the light's state, so each access asks the resource again.
 */
#include "3d/script/nodes/light_wrapper.h"

#include <cmath>

#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

// The six run from 9 to 14 without a gap, and getOwnProp and setOwnProp test that range by its
// ends. A property added after kSpecular would fall outside both tests. The numbers are also
// compared with what LookupPropertyIndex answers, so they have to agree with its table.
enum LightProperty : int32_t { kType = 9, kColor, kAttenuation, kSpotAngle, kSpotDecay, kSpecular };

// The rest of a chained access into a light's colour (l.color.red) or attenuation (l.attenuation.x).
class CZun3dLightPart final : public ModuleObject<DefaultValue> {
 public:
  // The Ref keeps the wrapper alive as long as a script holds the part. The light itself may go
  // sooner, and then the owner's accessors answer kErr3dGone. AccessPropRef passes only kColor or
  // kAttenuation, which is why everything but kColor is taken for attenuation here.
  CZun3dLightPart(IZunCallback& callback, CZun3dLightWrapper& owner, int32_t property)
      : ModuleObject(callback), owner_(&owner), property_(property) {}

  ZunResult GetProp(const ScriptValue&, Symbol component, ValueSpan indexes, ScriptValue& out) override {
    if (!indexes.empty()) return kErrAccessNotSupported;
    if (property_ == kColor) {
      ColorRecord color;
      if (const ZunResult result = owner_->color(color); failed(result)) return result;
      return GetColorProperty(callback(), component, color, out);
    }
    std::array<float, 4> coefficients{};
    if (const ZunResult result = owner_->attenuation(coefficients); failed(result)) return result;
    return GetVectorComponent(component, coefficients, out);
  }
  ZunResult SetProp(Symbol component, ValueSpan indexes, const ScriptValue& value) override {
    if (!indexes.empty()) return kErrAccessNotSupported;
    if (property_ == kColor) {
      ColorRecord color;
      int32_t channel = 0;
      // The name is resolved before the light is read, so an unknown channel fails without
      // touching the resource.
      if (const ZunResult result = ColorChannelOfSymbol(component, channel); failed(result)) return result;
      if (const ZunResult result = owner_->color(color); failed(result)) return result;
      // Only one channel changes, but all three go back as bytes: with green at 0.5, setting red
      // writes green back from the byte 127.
      if (const ZunResult result = SetColorChannel(value, channel, color); failed(result)) return result;
      return owner_->setColor(color);
    }
    std::array<float, 4> coefficients{};
    if (const ZunResult result = owner_->attenuation(coefficients); failed(result)) return result;
    if (const ZunResult result = SetVectorComponent(component, value, coefficients); failed(result)) return result;
    return owner_->setAttenuation(coefficients);
  }
  // A method runs on the colour or the coefficients as a value; one that changes the coefficients in place, as
  // normalize, changes the light's.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    if (property_ == kColor) {
      ColorRecord color;
      if (const ZunResult result = owner_->color(color); failed(result)) return result;
      const auto colors = query<IZunMmColor>(callback());
      if (!colors) return kErrNoInterface;
      return CallValueMethod(callback(), call, colors->ColorToValue(color));
    }
    std::array<float, 4> coefficients{};
    if (const ZunResult result = owner_->attenuation(coefficients); failed(result)) return result;
    // The copy tells a method that only computes something from one that changed the vector in
    // place, so the resource, which other lights may share, is written only after a change.
    const std::array<float, 4> before = coefficients;
    if (const ZunResult result = CallVectorMethod(callback(), call, coefficients); failed(result)) return result;
    return coefficients == before ? kOk : owner_->setAttenuation(coefficients);
  }
  // The colour or the coefficients, as the same value in a variable.
  ZunResult GetIlk(Symbol& ilk) override {
    ilk = symbolFor(property_ == kColor ? "color" : "vector");
    return kOk;
  }
  ZunResult StringRep(ScriptValue& text) override { return owner_->StringRep(text); }

 private:
  Ref<CZun3dLightWrapper> owner_;
  int32_t property_;
};

// A channel beyond one, infinity too, reads at its most.
uint8_t toByte(float channel) {
  const float scaled = channel * 255;
  // The fraction is dropped, so 0.5 gives 127.5 and reads 127. NaN and negatives read 0. These
  // tests must precede the cast, because converting a float outside the byte's range is undefined.
  return std::isnan(scaled) || scaled <= 0 ? 0 : scaled >= 255 ? 255 : static_cast<uint8_t>(scaled);
}

}  // namespace

// Success means that out is not null, and callers use it without a check. A dead wrapper or a node
// that is no light answers kErr3dGone; a light whose engine call succeeds but yields no resource
// answers kErr3dNotFound.
ZunResult CZun3dLightWrapper::resource(Ref<QLXLightResource>& out) {
  if (!alive()) return kErr3dGone;
  auto* light = dynamic_cast<QLXLight*>(node());
  if (!light) return kErr3dGone;
  if (const QLXRESULT result = light->GetLightResource(&out); qlxFailed(result)) return MapEngineResult(result);
  return out ? kOk : kErr3dNotFound;
}

ZunResult CZun3dLightWrapper::color(ColorRecord& out) {
  Ref<QLXLightResource> light;
  if (const ZunResult result = resource(light); failed(result)) return result;
  const QLXColor rgb = light->GetColor();
  out = ColorRecord::fromRgb(toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2]));
  return kOk;
}

ZunResult CZun3dLightWrapper::setColor(const ColorRecord& color) {
  Ref<QLXLightResource> light;
  if (const ZunResult result = resource(light); failed(result)) return result;
  const std::array<float, 3> rgb = ColorToFloats(callback(), color);
  light->SetColor(rgb[0], rgb[1], rgb[2]);
  return kOk;
}

ZunResult CZun3dLightWrapper::attenuation(std::array<float, 4>& out) {
  Ref<QLXLightResource> light;
  if (const ZunResult result = resource(light); failed(result)) return result;
  QLXAttenuation coefficients{};
  if (const QLXRESULT result = light->GetAttenuation(&coefficients); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  // The engine has three coefficients and script vectors have four floats, so the fourth is filled
  // with 1.
  out = {coefficients[0], coefficients[1], coefficients[2], 1};
  return kOk;
}

ZunResult CZun3dLightWrapper::setAttenuation(const std::array<float, 4>& v) {
  Ref<QLXLightResource> light;
  if (const ZunResult result = resource(light); failed(result)) return result;
  // The fourth float is dropped, so a change to it alone leaves the light as it was.
  const QLXAttenuation coefficients{v[0], v[1], v[2]};
  return MapEngineResult(light->SetAttenuation(&coefficients));
}

ZunResult CZun3dLightWrapper::getOwnProp(int32_t index, ValueSpan indexes, ScriptValue& out) {
  Ref<QLXLightResource> light;
  // For any other index light stays null, which is harmless because the switch then goes to its
  // default and never uses it.
  if (index >= kType && index <= kSpecular) {
    if (const ZunResult result = resource(light); failed(result)) return result;
  }
  switch (index) {
    case kType: {
      const uint32_t type = light->GetType();
      // A type number above kSpot has no symbol among the light types and reads as a point light.
      out = ConstantSymbol(type <= constant3d::kSpot ? static_cast<int32_t>(type) : constant3d::kPoint);
      return kOk;
    }
    case kColor: {
      ColorRecord rgb;
      if (const ZunResult result = color(rgb); failed(result)) return result;
      if (indexes.empty()) {
        const auto colors = query<IZunMmColor>(callback());
        if (!colors) return kErrNoInterface;
        out = colors->ColorToValue(rgb);
        return kOk;
      }
      if (indexes.size() != 1 || !indexes[0].isNumber()) return kErr3dBadIndex;
      return GetColorChannel(rgb, WholeNumber<int32_t>(indexes[0]), out);
    }
    case kAttenuation: {
      std::array<float, 4> coefficients{};
      if (const ZunResult result = attenuation(coefficients); failed(result)) return result;
      if (indexes.empty()) {
        const auto vectors = query<IZunMmVectorServices>(callback());
        return vectors ? vectors->VectorToValue(coefficients, out) : kErrNoInterface;
      }
      if (indexes.size() > 1) return kErrAccessNotSupported;
      int32_t component = 0;
      if (const ZunResult result = VectorComponentIndex(indexes, component); failed(result)) return result;
      // The array is indexed without a further check, so success from VectorComponentIndex has to
      // mean 0 to 3.
      out = static_cast<double>(coefficients[component]);
      return kOk;
    }
    case kSpotAngle: out = static_cast<double>(light->GetSpotAngle()); return kOk;
    case kSpotDecay: out = (light->GetAttributes() & qlx_light::kSpotDecay) ? 1 : 0; return kOk;
    case kSpecular: out = (light->GetAttributes() & qlx_light::kSpecular) ? 1 : 0; return kOk;
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dLightWrapper::setOwnProp(int32_t index, ValueSpan indexes, const ScriptValue& value) {
  Ref<QLXLightResource> light;
  if (index < kType || index > kSpecular) return kErrNoSuchProperty;
  if (const ZunResult result = resource(light); failed(result)) return result;
  // Sets or clears one bit and keeps the others: with attributes 3 and bit 2, off gives 1 and on
  // leaves 3. Any number but 0 is on, negatives too, and a value that is no integer fails before
  // the attributes are read.
  const auto flag = [&](uint8_t bit) -> ZunResult {
    int64_t on = 0;
    if (const ZunResult result = utils().ValueToInteger(value, on); failed(result)) return result;
    const uint8_t attributes = light->GetAttributes();
    light->SetAttributes(on != 0 ? attributes | bit : attributes & ~bit);
    return kOk;
  };
  switch (index) {
    case kType: {
      if (!value.isSymbol()) return kErrSymbolExpected;
      const int32_t type = LookupConstant(value.symbol());
      // LookupConstant knows constants of other kinds as well, so a symbol outside the range from
      // ambient to spot is refused.
      if (type < constant3d::kAmbient || type > constant3d::kSpot) return kErrNoSuchProperty;
      light->SetType(static_cast<uint32_t>(type));
      return kOk;
    }
    case kColor: {
      ColorRecord rgb;
      if (indexes.empty()) {
        const auto colors = query<IZunMmColor>(callback());
        if (!colors) return kErrNoInterface;
        if (const ZunResult result = colors->ValueToColor(value, rgb); failed(result)) return result;
        return setColor(rgb);
      }
      if (indexes.size() != 1 || !indexes[0].isNumber()) return kErr3dBadIndex;
      // The current colour is read first so that the other two channels survive the write.
      if (const ZunResult result = color(rgb); failed(result)) return result;
      if (const ZunResult result = SetColorChannel(value, WholeNumber<int32_t>(indexes[0]), rgb); failed(result)) {
        return result;
      }
      return setColor(rgb);
    }
    case kAttenuation: {
      std::array<float, 4> coefficients{};
      if (indexes.empty()) {
        const auto vectors = query<IZunMmVectorServices>(callback());
        if (!vectors) return kErrNoInterface;
        if (const ZunResult result = ReadFiniteVector(*vectors, value, coefficients); failed(result)) return result;
        return setAttenuation(coefficients);
      }
      if (indexes.size() > 1) return kErrAccessNotSupported;
      int32_t component = 0;
      if (const ZunResult result = VectorComponentIndex(indexes, component); failed(result)) return result;
      if (const ZunResult result = attenuation(coefficients); failed(result)) return result;
      // A value that fails to convert returns here, before the write, and the light keeps its
      // coefficients.
      if (const ZunResult result = floatOf(value, coefficients[component]); failed(result)) return result;
      return setAttenuation(coefficients);
    }
    case kSpotAngle: {
      // Any number makes a cone, so what is no angle widens it all the way: NaN, the infinities and numbers beyond
      // single precision are clamped in double precision as the rest are, not refused.
      double angle = 0;
      if (const ZunResult result = utils().ValueToFloat(value, angle); failed(result)) return result;
      // The clamp comes before the cast because a double beyond the float range has no defined
      // conversion.
      light->SetSpotAngle(static_cast<float>(ClampedSpotAngle(angle)));
      return kOk;
    }
    case kSpotDecay: return flag(qlx_light::kSpotDecay);
    // Only kSpecular can arrive here, since the range test at the top has turned away every index
    // without a case.
    default: return flag(qlx_light::kSpecular);
  }
}

// Properties shared by all nodes go to the base class. Of the light's own, only colour and
// attenuation without an index have parts to reach: l.color.red gets a part object, while a step
// after l.color[1] or l.spotAngle is refused.
ZunResult CZun3dLightWrapper::AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                                            ScriptValue& reference) {
  if (!alive()) return kErr3dGone;
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (index < kSharedProperties) return CZun3dNodeWrapper::AccessPropRef(self, property, indexes, reference);
  if ((index != kColor && index != kAttenuation) || !indexes.empty()) return kErrAccessNotSupported;
  const auto part = makeRef<CZun3dLightPart>(callback(), *this, index);
  return part->wrap(*part, reference);
}

// A light adds no methods to those of a node, so every index is refused.
ZunResult CZun3dLightWrapper::callOwnMethod(int32_t, ZunMmCallInfo&) { return kErrNoSuchMethod; }

}  // namespace ruvi
