#include "3d/script/resources/particle_wrapper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "3d/geometry/particles/particle_generator.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/chain_step.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/support/conversions.h"
#include "interfaces/host/results.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

enum ParticleProperty : int32_t {
  kModifierProperty = 2,
  kGravity,
  kWind,
  kEmitter,
  kColorRange,
  kSizeRange,
  kBlendRange,
  kLifetime,
  kTexture,
  kDrag,
  kTweenMode,
  kPaused,
  kFaceCamera,
  kUseUpVector,
  kUpVector,
  kBlendFunction,
};
// The names that the emitter and the three ranges share.
enum RangeProperty : int32_t {
  kStart,
  kEnd,
  kMode,
  kMinSpeed,
  kMaxSpeed,
  kNumParticles,
  kDirection,
  kForce,
  kLoop,
  kPath,
  kPathStrength,
  kAngle,
  kRegion,
  kDistribution,
};

constexpr int32_t kParticleType = 73;
constexpr GeneratorClass kParticleClass{Kind3d::Particle, kParticleType, "particle"};
constexpr int32_t kDbgPropList = 6;
constexpr uint32_t kMostParticles = 100000;
constexpr float kMostAngle = 180;
constexpr float kPercent = 100;
constexpr int32_t kNoTexture = -1;
constexpr uint32_t kStream = 1, kBurst = 0;
constexpr uint32_t kLinear = 0, kGaussian = 1;
constexpr uint32_t kRegionPoints[] = {1, 2, 4};

// The settings a chain stands on: a group of settings, then perhaps a vector or colour of it.
enum class Group : uint8_t { None, Emitter, ColorRange, SizeRange, BlendRange };
enum class VectorPart : uint8_t { None, Gravity, Wind, Direction, ColorStart, ColorEnd };

struct ParticlePlace {
  Group group = Group::None;
  VectorPart component = VectorPart::None;
};

bool isIn(std::string_view name, Symbol symbol) { return sym_NameStoreFind(name) == symbol; }

MmVector toVector(const QLXVector3& v) { return {v.x, v.y, v.z, 1}; }
QLXVector3 fromVector(const MmVector& v) { return {v[0], v[1], v[2]}; }

// Blend functions by their symbols, in the engine's order.
constexpr std::string_view kBlendNames[] = {"replace", "add", "multiply", "blend"};

class CZun3dGenParticle final : public CZun3dGenerator {
 public:
  CZun3dGenParticle(CZun3dWorld& world, CQLXParticleGenerator& particles)
      : CZun3dGenerator(world, particles, kParticleClass), particles_(&particles) {}

  void detach() override {
    particles_ = nullptr;
    CZun3dGenerator::detach();
  }

  ZunResult CountElements(Symbol property, int32_t& count) override;
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;

  ZunResult getAt(const ParticlePlace& place, Symbol property, ValueSpan indexes, ScriptValue& out);
  ZunResult setAt(const ParticlePlace& place, Symbol property, ValueSpan indexes, const ScriptValue& value);
  ZunResult stepInto(const ParticlePlace& from, Symbol property, ValueSpan indexes, ScriptValue& out);
  ZunResult countAt(const ParticlePlace& place, Symbol property, int32_t& count);
  ZunResult callAt(const ParticlePlace& place, ZunMmCallInfo& call);

 protected:
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErrNoSuchProperty; }

 private:
  IZunMmVectorServices* vectors() {
    if (!vectors_) vectors_ = query<IZunMmVectorServices>(callback());
    return vectors_.get();
  }
  IZunMmColor* colors() {
    if (!colors_) colors_ = query<IZunMmColor>(callback());
    return colors_.get();
  }
  ZunResult makePlace(const ParticlePlace& place, ScriptValue& out);

  // The vector behind a component: gravity and wind as direction times strength.
  MmVector vectorOf(VectorPart component);
  ZunResult storeVector(VectorPart component, const MmVector& vector);
  ZunResult readVector(const ScriptValue& value, MmVector& out);
  ZunResult vectorValue(const MmVector& vector, ScriptValue& out);
  // A vector read whole, or one component by place.
  ZunResult getVectorProperty(VectorPart component, ValueSpan indexes, ScriptValue& out);
  ZunResult setVectorProperty(VectorPart component, ValueSpan indexes, const ScriptValue& value);

  ColorRecord colorOf(bool end);
  ZunResult storeColor(bool end, const ColorRecord& color);

  ZunResult getTexture(ScriptValue& out);
  ZunResult setTexture(const ScriptValue& value);
  ZunResult readFlag(const ScriptValue& value, uint8_t& out);
  ZunResult readNumber(const ScriptValue& value, float& out);

  ZunResult getEmitter(int32_t index, ValueSpan indexes, ScriptValue& out);
  ZunResult setEmitter(int32_t index, ValueSpan indexes, const ScriptValue& value);
  ZunResult getPoints(bool region, ValueSpan indexes, ScriptValue& out);
  ZunResult setPoints(bool region, ValueSpan indexes, const ScriptValue& value);
  std::vector<QLXVector3> points(bool region);
  ZunResult getRange(Group group, int32_t index, ValueSpan indexes, ScriptValue& out);
  ZunResult setRange(Group group, int32_t index, ValueSpan indexes, const ScriptValue& value);

  ZunResult propertyList(ZunMmCallInfo& call);

  CQLXParticleGenerator* particles_;
  Ref<IZunMmVectorServices> vectors_;
  Ref<IZunMmColor> colors_;
};

ZunResult CZun3dGenParticle::makePlace(const ParticlePlace& place, ScriptValue& out) {
  const auto reference =
      makeRef<CZun3dChainStep<CZun3dGenParticle, ParticlePlace>>(callback(), Ref<CZun3dGenParticle>(this), place);
  return wrap(*reference, out);
}

MmVector CZun3dGenParticle::vectorOf(VectorPart component) {
  switch (component) {
    case VectorPart::Gravity: return toVector(particles_->GetGravityDirection() * particles_->GetGravityStrength());
    case VectorPart::Wind: return toVector(particles_->GetWindDirection() * particles_->GetWindStrength());
    case VectorPart::Direction: return toVector(particles_->GetDirection());
    default: return toVector(particles_->GetUpVector());
  }
}

ZunResult CZun3dGenParticle::storeVector(VectorPart component, const MmVector& vector) {
  const QLXVector3 v = fromVector(vector);
  if (component == VectorPart::Gravity || component == VectorPart::Wind) {
    // Stored as a direction and a strength; a zero vector keeps the direction.
    const bool gravity = component == VectorPart::Gravity;
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length != 0) {
      const QLXVector3 direction{v.x / length, v.y / length, v.z / length};
      const QLXRESULT set =
          gravity ? particles_->SetGravityDirection(direction) : particles_->SetWindDirection(direction);
      if (qlxFailed(set)) return MapEngineResult(set);
    }
    return MapEngineResult(gravity ? particles_->SetGravityStrength(length) : particles_->SetWindStrength(length));
  }
  if (component == VectorPart::Direction) return MapEngineResult(particles_->SetDirection(v));
  return MapEngineResult(particles_->SetUpVector(v));
}

ZunResult CZun3dGenParticle::readVector(const ScriptValue& value, MmVector& out) {
  IZunMmVectorServices* services = vectors();
  if (!services) return kErrNoInterface;
  if (!services->IsVector(value) || failed(services->ValueToVector(value, out))) return kErrTypeMismatch;
  return kOk;
}

ZunResult CZun3dGenParticle::vectorValue(const MmVector& vector, ScriptValue& out) {
  IZunMmVectorServices* services = vectors();
  return services ? services->VectorToValue(vector, out) : kErrNoInterface;
}

ZunResult CZun3dGenParticle::getVectorProperty(VectorPart component, ValueSpan indexes, ScriptValue& out) {
  const MmVector vector = vectorOf(component);
  if (indexes.empty()) return vectorValue(vector, out);
  int32_t place = 0;
  if (const ZunResult result = VectorComponentIndex(indexes, place); failed(result)) return result;
  out = static_cast<double>(vector[place]);
  return kOk;
}

ZunResult CZun3dGenParticle::setVectorProperty(VectorPart component, ValueSpan indexes, const ScriptValue& value) {
  MmVector vector{};
  if (indexes.empty()) {
    if (const ZunResult result = readVector(value, vector); failed(result)) return result;
    return storeVector(component, vector);
  }
  int32_t place = 0;
  if (const ZunResult result = VectorComponentIndex(indexes, place); failed(result)) return result;
  float number = 0;
  if (const ZunResult result = readNumber(value, number); failed(result)) return result;
  vector = vectorOf(component);
  vector[place] = number;
  return storeVector(component, vector);
}

ColorRecord CZun3dGenParticle::colorOf(bool end) {
  const std::array<float, 4> levels = end ? particles_->GetColorEnd() : particles_->GetColorStart();
  const auto channel = [](float level) { return static_cast<uint8_t>(std::clamp(level * 255.0f, 0.0f, 255.0f)); };
  return ColorRecord::fromRgb(channel(levels[0]), channel(levels[1]), channel(levels[2]));
}

ZunResult CZun3dGenParticle::storeColor(bool end, const ColorRecord& color) {
  // An index colour is looked up in the player's colour table; the opacity stays.
  const std::array<float, 3> rgb = ColorToFloats(callback(), color);
  std::array<float, 4> levels = end ? particles_->GetColorEnd() : particles_->GetColorStart();
  std::copy(rgb.begin(), rgb.end(), levels.begin());
  return MapEngineResult(end ? particles_->SetColorEnd(levels) : particles_->SetColorStart(levels));
}

ZunResult CZun3dGenParticle::readFlag(const ScriptValue& value, uint8_t& out) {
  int64_t flag = 0;
  if (!value.isInteger() || failed(toInteger(value, flag))) return kErrTypeMismatch;
  out = ScriptFlag(flag) ? 1 : 0;
  return kOk;
}

ZunResult CZun3dGenParticle::readNumber(const ScriptValue& value, float& out) {
  if (!value.isNumber()) return kErrTypeMismatch;
  return toFloat(value, out);
}

ZunResult CZun3dGenParticle::getTexture(ScriptValue& out) {
  out = ScriptValue::makeVoid();
  const int32_t id = particles_->GetTexture();
  if (id < 0) return kOk;
  QLXSceneGraph* graph = nullptr;
  Ref<QLXPalette> textures;
  if (qlxFailed(particles_->GetSceneGraph(&graph)) || !graph) return kErr3dGone;
  if (const QLXRESULT result = graph->GetPalette(FamilyPalette(Family3d::Textures), &textures); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  Ref<QLXMarker> texture;
  if (qlxFailed(textures->GetResourcePtr(static_cast<uint32_t>(id), &texture)) || !texture) return kOk;
  // The texture's one wrapper, so that every read answers the same object.
  return world()->valueOf(Family3d::Textures, texture.get(), out);
}

ZunResult CZun3dGenParticle::setTexture(const ScriptValue& value) {
  if (value.isVoid() || (value.isInteger() && value.integer() == 0)) {
    return MapEngineResult(particles_->SetTexture(kNoTexture));
  }
  if (value.isInteger()) return kErrTypeMismatch;
  if (!value.isObject()) return kOk;
  Ref<IZunMmXValue> object;
  if (const ZunResult result = unwrap(value, object); failed(result)) return kErrTypeMismatch;
  Symbol ilk{};
  const auto wrapper = query<World3dWrapper>(*object);
  if (!wrapper || failed(object->GetIlk(ilk)) || ilk != KindSymbol(Kind3d::Texture) || !wrapper->object()) {
    return kErrTypeMismatch;
  }
  // A texture that is in no palette of this world is texture 0.
  uint32_t id = 0;
  if (failed(world()->entryId(Family3d::Textures, *wrapper->object(), id))) id = 0;
  return MapEngineResult(particles_->SetTexture(static_cast<int32_t>(id)));
}

ZunResult CZun3dGenParticle::CountElements(Symbol property, int32_t& count) {
  count = 0;
  if (!alive()) return kErr3dGone;
  return countAt(ParticlePlace{Group::Emitter}, property, count);
}

ZunResult CZun3dGenParticle::countAt(const ParticlePlace& place, Symbol property, int32_t& count) {
  count = 0;
  if (!alive()) return kErr3dGone;
  if (place.group != Group::Emitter || place.component != VectorPart::None) return kErrNoSuchProperty;
  switch (LookupPropertyIndex(Kind3d::Emitter, property)) {
    case kRegion: return count = static_cast<int32_t>(points(true).size()), kOk;
    case kPath: return count = static_cast<int32_t>(points(false).size()), kOk;
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dGenParticle::AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                                           ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  if (!indexes.empty()) return kErrAccessNotSupported;
  const int32_t index = LookupPropertyIndex(kind(), property);
  switch (index) {
    case kEmitter: return makePlace({Group::Emitter}, out);
    case kColorRange: return makePlace({Group::ColorRange}, out);
    case kSizeRange: return makePlace({Group::SizeRange}, out);
    case kBlendRange: return makePlace({Group::BlendRange}, out);
    case kGravity: return makePlace({Group::None, VectorPart::Gravity}, out);
    case kWind: return makePlace({Group::None, VectorPart::Wind}, out);
    default: {
      // Any other property's value takes the rest of the chain; none would stand for the resource itself.
      if (const ZunResult result = GetProp(self, property, indexes, out); failed(result)) return result;
      return out.isVoid() ? kErrNoSuchProperty : kOk;
    }
  }
}

ZunResult CZun3dGenParticle::stepInto(const ParticlePlace& from, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  if (!indexes.empty() || from.component != VectorPart::None) return kErrAccessNotSupported;
  const int32_t index = LookupPropertyIndex(Kind3d::Emitter, property);
  ParticlePlace place = from;
  if (from.group == Group::ColorRange && (index == kStart || index == kEnd)) {
    place.component = index == kStart ? VectorPart::ColorStart : VectorPart::ColorEnd;
  } else if (from.group == Group::Emitter && index == kDirection) {
    place.component = VectorPart::Direction;
  } else {
    return kErrAccessNotSupported;
  }
  return makePlace(place, out);
}

ZunResult CZun3dGenParticle::getAt(const ParticlePlace& place, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  switch (place.component) {
    case VectorPart::None: break;
    case VectorPart::ColorStart:
    case VectorPart::ColorEnd: {
      int32_t channel = 0;
      if (const ZunResult result = ColorChannelOfSymbol(property, channel); failed(result)) return result;
      return GetColorChannel(colorOf(place.component == VectorPart::ColorEnd), channel, out);
    }
    default:
      if (!indexes.empty()) return kErrAccessNotSupported;
      return GetVectorComponent(property, vectorOf(place.component), out);
  }
  // A range answers only its start and end, and says so for every other name.
  const int32_t index = LookupPropertyIndex(Kind3d::Emitter, property);
  if (index == kNoSuchName && place.group == Group::Emitter) return kErrNoSuchProperty;
  if (place.group == Group::Emitter) return getEmitter(index, indexes, out);
  return getRange(place.group, index, indexes, out);
}

ZunResult CZun3dGenParticle::setAt(const ParticlePlace& place, Symbol property, ValueSpan indexes,
                                   const ScriptValue& value) {
  if (!alive()) return kErr3dGone;
  switch (place.component) {
    case VectorPart::None: break;
    case VectorPart::ColorStart:
    case VectorPart::ColorEnd: {
      const bool end = place.component == VectorPart::ColorEnd;
      int32_t channel = 0;
      if (const ZunResult result = ColorChannelOfSymbol(property, channel); failed(result)) return result;
      ColorRecord color = colorOf(end);
      if (const ZunResult result = SetColorChannel(value, channel, color); failed(result)) return result;
      return storeColor(end, color);
    }
    default: {
      if (!indexes.empty()) return kErrAccessNotSupported;
      MmVector vector = vectorOf(place.component);
      if (const ZunResult result = SetVectorComponent(property, value, vector); failed(result)) return result;
      return storeVector(place.component, vector);
    }
  }
  const int32_t index = LookupPropertyIndex(Kind3d::Emitter, property);
  if (index == kNoSuchName && place.group == Group::Emitter) return kErrNoSuchProperty;
  if (place.group == Group::Emitter) return setEmitter(index, indexes, value);
  return setRange(place.group, index, indexes, value);
}

// A vector method works on a copy of the vector (p.gravity.getNormalized()), which the system keeps as it was; a
// group of settings takes a call without effect, and a colour answers none.
ZunResult CZun3dGenParticle::callAt(const ParticlePlace& place, ZunMmCallInfo& call) {
  if (!alive()) return kErr3dGone;
  switch (place.component) {
    case VectorPart::None: return kOk;
    case VectorPart::ColorStart:
    case VectorPart::ColorEnd: return kErrNoSuchMethod;
    default: {
      MmVector vector = vectorOf(place.component);
      return CallVectorMethod(callback(), call, vector);
    }
  }
}

std::vector<QLXVector3> CZun3dGenParticle::points(bool region) {
  std::vector<QLXVector3> out;
  if (region) {
    const uint32_t mode = particles_->GetRegionMode();
    out.resize(kRegionPoints[std::min<uint32_t>(mode, 2)]);
    if (qlxFailed(particles_->GetRegion(static_cast<uint32_t>(out.size()), out.data()))) out.clear();
    return out;
  }
  uint32_t count = 0;
  if (qlxFailed(particles_->GetPath(&count, nullptr))) return out;
  out.resize(count);
  if (count && qlxFailed(particles_->GetPath(&count, out.data()))) out.clear();
  return out;
}

ZunResult CZun3dGenParticle::getPoints(bool region, ValueSpan indexes, ScriptValue& out) {
  const std::vector<QLXVector3> all = points(region);
  if (indexes.size() == 1) {
    int64_t place = 0;
    if (const ZunResult result = toInteger(indexes[0], place); failed(result)) return result;
    if (place < 1 || place > static_cast<int64_t>(all.size())) return kErrOutOfRange;
    return vectorValue(toVector(all[place - 1]), out);
  }
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  for (const QLXVector3& point : all) {
    ScriptValue item;
    if (const ZunResult result = vectorValue(toVector(point), item); failed(result)) return result;
    if (const ZunResult result = lists().Append(out, item); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dGenParticle::setPoints(bool region, ValueSpan indexes, const ScriptValue& value) {
  std::vector<QLXVector3> all = points(region);
  if (indexes.size() > 1) return kOk;
  if (indexes.size() == 1) {
    int64_t place = 0;
    if (const ZunResult result = toInteger(indexes[0], place); failed(result)) return result;
    if (place < 1 || place > static_cast<int64_t>(all.size())) return region ? kOk : kErrOutOfRange;
    MmVector vector{};
    if (const ZunResult result = readVector(value, vector); failed(result)) return result;
    all[place - 1] = fromVector(vector);
  } else {
    const int32_t count = lists().Count(value);
    if (count < 0) return kErrTypeMismatch;
    all.assign(static_cast<size_t>(count), QLXVector3{});
    for (int32_t at = 0; at < count; ++at) {
      ScriptValue item;
      MmVector vector{};
      if (const ZunResult result = lists().GetAt(value, at + 1, item); failed(result)) return result;
      if (const ZunResult result = readVector(item, vector); failed(result)) return result;
      all[at] = fromVector(vector);
    }
    if (region && std::ranges::find(kRegionPoints, static_cast<uint32_t>(count)) == std::end(kRegionPoints)) {
      return kErrOutOfRange;
    }
  }
  const auto count = static_cast<uint32_t>(all.size());
  if (!region) return MapEngineResult(particles_->SetPath(count, count ? all.data() : nullptr));
  const auto mode = static_cast<uint32_t>(std::ranges::find(kRegionPoints, count) - std::begin(kRegionPoints));
  if (const QLXRESULT result = particles_->SetRegionMode(mode); qlxFailed(result)) return MapEngineResult(result);
  return MapEngineResult(particles_->SetRegion(count, all.data()));
}

ZunResult CZun3dGenParticle::getEmitter(int32_t index, ValueSpan indexes, ScriptValue& out) {
  switch (index) {
    case kMode: out = symbolValue(particles_->GetEmissionMode() == kStream ? "stream" : "burst"); return kOk;
    case kMinSpeed: out = static_cast<double>(particles_->GetMinSpeed()); return kOk;
    case kMaxSpeed: out = static_cast<double>(particles_->GetMaxSpeed()); return kOk;
    case kNumParticles: out = static_cast<int64_t>(particles_->GetNumParticles()); return kOk;
    case kDirection: return getVectorProperty(VectorPart::Direction, indexes, out);
    case kForce: return kErrAccessNotSupported;
    case kLoop: out = particles_->GetLoop() ? 1 : 0; return kOk;
    case kPath: return getPoints(false, indexes, out);
    case kPathStrength: out = static_cast<double>(particles_->GetPathStrength()); return kOk;
    case kAngle: out = static_cast<double>(particles_->GetAngle()); return kOk;
    case kRegion: return getPoints(true, indexes, out);
    case kDistribution: out = symbolValue(particles_->GetAuxValue() == kGaussian ? "gaussian" : "linear"); return kOk;
    default: out = ScriptValue::makeVoid(); return kOk;
  }
}

ZunResult CZun3dGenParticle::setEmitter(int32_t index, ValueSpan indexes, const ScriptValue& value) {
  float number = 0;
  switch (index) {
    case kMode: {
      const bool stream = value.isSymbol() && isIn("stream", value.symbol());
      if (!stream && !(value.isSymbol() && isIn("burst", value.symbol()))) return kErrNoSuchProperty;
      return MapEngineResult(particles_->SetEmissionMode(stream ? kStream : kBurst));
    }
    case kMinSpeed:
    case kMaxSpeed:
      if (const ZunResult result = readNumber(value, number); failed(result)) return result;
      if (!(number >= 0)) return kErrOutOfRange;
      return MapEngineResult(index == kMinSpeed ? particles_->SetMinSpeed(number) : particles_->SetMaxSpeed(number));
    case kNumParticles: {
      int64_t count = 0;
      if (!value.isInteger() || failed(toInteger(value, count))) return kErrTypeMismatch;
      if (count < 0 || count > kMostParticles) return kErrOutOfRange;
      return qlxFailed(particles_->SetNumParticles(static_cast<uint32_t>(count))) ? kErrOutOfRange : kOk;
    }
    case kDirection: return setVectorProperty(VectorPart::Direction, indexes, value);
    case kForce: return kErr3dNotSupported;
    case kLoop: {
      uint8_t flag = 0;
      if (const ZunResult result = readFlag(value, flag); failed(result)) return result;
      return MapEngineResult(particles_->SetLoop(flag));
    }
    case kPath: return setPoints(false, indexes, value);
    case kPathStrength:
      if (const ZunResult result = readNumber(value, number); failed(result)) return result;
      if (!(number >= 0)) return kErrOutOfRange;
      return MapEngineResult(particles_->SetPathStrength(number));
    case kAngle:
      if (const ZunResult result = readNumber(value, number); failed(result)) return result;
      if (!(number >= 0 && number <= kMostAngle)) return kErrOutOfRange;
      return MapEngineResult(particles_->SetAngle(number));
    case kRegion: return setPoints(true, indexes, value);
    case kDistribution: {
      const bool gaussian = value.isSymbol() && isIn("gaussian", value.symbol());
      if (!gaussian && !(value.isSymbol() && isIn("linear", value.symbol()))) return kErrNoSuchProperty;
      return MapEngineResult(particles_->SetAuxValue(gaussian ? kGaussian : kLinear));
    }
    default: return kOk;
  }
}

ZunResult CZun3dGenParticle::getRange(Group group, int32_t index, ValueSpan indexes, ScriptValue& out) {
  if (index != kStart && index != kEnd) return kErrAccessNotSupported;
  const bool end = index == kEnd;
  switch (group) {
    case Group::ColorRange: {
      const ColorRecord color = colorOf(end);
      if (indexes.empty()) {
        IZunMmColor* services = colors();
        if (!services) return kErrNoInterface;
        out = services->ColorToValue(color);
        return kOk;
      }
      int64_t channel = 0;
      if (indexes.size() != 1 || failed(toInteger(indexes[0], channel))) return kErr3dBadIndex;
      return GetColorChannel(color, static_cast<int32_t>(std::clamp<int64_t>(channel, 0, 4)), out);
    }
    case Group::SizeRange:
      out = static_cast<double>(end ? particles_->GetSizeEnd() : particles_->GetSizeStart());
      return kOk;
    default: {
      const std::array<float, 4> levels = end ? particles_->GetColorEnd() : particles_->GetColorStart();
      out = static_cast<double>(levels[3] * kPercent);
      return kOk;
    }
  }
}

ZunResult CZun3dGenParticle::setRange(Group group, int32_t index, ValueSpan indexes, const ScriptValue& value) {
  if (index != kStart && index != kEnd) {
    return group == Group::ColorRange ? kErrAccessNotSupported : kErr3dNotSupported;
  }
  const bool end = index == kEnd;
  switch (group) {
    case Group::ColorRange: {
      ColorRecord color = colorOf(end);
      if (indexes.empty()) {
        IZunMmColor* services = colors();
        if (!services) return kErrNoInterface;
        if (const ZunResult result = services->ValueToColor(value, color); failed(result)) return result;
        return storeColor(end, color);
      }
      int64_t channel = 0;
      if (indexes.size() != 1 || failed(toInteger(indexes[0], channel))) return kErr3dBadIndex;
      if (const ZunResult result =
              SetColorChannel(value, static_cast<int32_t>(std::clamp<int64_t>(channel, 0, 4)), color);
          failed(result)) {
        return result;
      }
      return storeColor(end, color);
    }
    case Group::SizeRange: {
      float size = 0;
      if (const ZunResult result = toFloat(value, size); failed(result)) return result;
      if (!(size >= 0)) return kErrOutOfRange;
      return MapEngineResult(end ? particles_->SetSizeEnd(size) : particles_->SetSizeStart(size));
    }
    default: {
      float percent = 0;
      if (const ZunResult result = toFloat(value, percent); failed(result)) return result;
      if (!(percent >= 0 && percent <= kPercent)) return kErrOutOfRange;
      // The opacity shares its record with the colour, which stays.
      std::array<float, 4> levels = end ? particles_->GetColorEnd() : particles_->GetColorStart();
      levels[3] = percent / kPercent;
      return MapEngineResult(end ? particles_->SetColorEnd(levels) : particles_->SetColorStart(levels));
    }
  }
}

ZunResult CZun3dGenParticle::GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!alive()) return kErr3dGone;
  if (index <= kModifierProperty) return CZun3dGenerator::GetProp(self, property, indexes, out);
  switch (index) {
    case kGravity: return getVectorProperty(VectorPart::Gravity, indexes, out);
    case kWind: return getVectorProperty(VectorPart::Wind, indexes, out);
    case kLifetime: out = static_cast<double>(particles_->GetLifetime()); return kOk;
    case kTexture: return getTexture(out);
    case kDrag: out = static_cast<double>(particles_->GetDrag() * kPercent); return kOk;
    case kTweenMode:
      out = symbolValue(particles_->GetTweenMode() == particle::kTweenBySpeed ? "velocity" : "age");
      return kOk;
    case kPaused: out = particles_->GetPaused() ? 1 : 0; return kOk;
    case kFaceCamera: out = particles_->GetFaceCamera() ? 1 : 0; return kOk;
    case kUseUpVector: out = particles_->GetUseUpVector() ? 1 : 0; return kOk;
    case kUpVector: return getVectorProperty(VectorPart::None, indexes, out);
    case kBlendFunction: {
      uint32_t blend = 0;
      if (const ZunResult result = MapEngineResult(particles_->GetBlendValue(&blend)); failed(result)) return result;
      out = symbolValue(kBlendNames[std::min<uint32_t>(blend, particle::kBlendAlpha)]);
      return kOk;
    }
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dGenParticle::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!alive()) return kErr3dGone;
  if (index <= kModifierProperty) return CZun3dGenerator::SetProp(property, indexes, value);
  float number = 0;
  uint8_t flag = 0;
  switch (index) {
    case kGravity: return setVectorProperty(VectorPart::Gravity, indexes, value);
    case kWind: return setVectorProperty(VectorPart::Wind, indexes, value);
    case kLifetime:
      if (const ZunResult result = readNumber(value, number); failed(result)) return result;
      return MapEngineResult(particles_->SetLifetime(number));
    case kTexture: return setTexture(value);
    case kDrag:
      if (const ZunResult result = readNumber(value, number); failed(result)) return result;
      return MapEngineResult(particles_->SetDrag(number * 0.01f));
    case kTweenMode: {
      const bool velocity = value.isSymbol() && isIn("velocity", value.symbol());
      if (!velocity && !(value.isSymbol() && isIn("age", value.symbol()))) return kErrNoSuchProperty;
      return MapEngineResult(particles_->SetTweenMode(velocity ? particle::kTweenBySpeed : particle::kTweenByAge));
    }
    case kPaused:
    case kFaceCamera:
    case kUseUpVector: {
      if (const ZunResult result = readFlag(value, flag); failed(result)) return result;
      const QLXRESULT set = index == kPaused       ? particles_->SetPaused(flag)
                            : index == kFaceCamera ? particles_->SetFaceCamera(flag)
                                                   : particles_->SetUseUpVector(flag);
      return MapEngineResult(set);
    }
    case kUpVector: return setVectorProperty(VectorPart::None, indexes, value);
    case kBlendFunction: {
      if (!indexes.empty()) return kErrNoSuchProperty;
      for (uint32_t blend = 0; blend < std::size(kBlendNames); ++blend) {
        if (value.isSymbol() && isIn(kBlendNames[blend], value.symbol())) {
          return MapEngineResult(particles_->SetBlendValue(blend));
        }
      }
      return kErrBadParam;
    }
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dGenParticle::CallMethod(ZunMmCallInfo& call) {
  if (alive() && LookupMethodIndex(kind(), call.method) == kDbgPropList) return propertyList(call);
  return CZun3dGenerator::CallMethod(call);
}

// The names without #modifier, each group of settings as a list headed by its own name.
ZunResult CZun3dGenParticle::propertyList(ZunMmCallInfo& call) {
  if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
  const auto group = [&](int32_t first, int32_t last, std::initializer_list<int32_t> skipped, Symbol head) {
    ScriptValue list;
    if (const ZunResult result = lists().NewList(list); failed(result)) return result;
    lists().Append(list, head);
    for (int32_t index = first; index <= last; ++index) {
      if (std::ranges::find(skipped, index) == skipped.end())
        lists().Append(list, PropertySymbol(Kind3d::Emitter, index));
    }
    return lists().Append(call.result, list);
  };
  for (int32_t index = 0; index < PropertyCount(kind()); ++index) {
    const Symbol name = PropertySymbol(kind(), index);
    ZunResult result = kOk;
    switch (index) {
      case kModifierProperty: continue;
      case kEmitter: result = group(kMode, kDistribution, {kForce}, name); break;
      case kColorRange:
      case kSizeRange:
      case kBlendRange: result = group(kStart, kEnd, {}, name); break;
      default: result = lists().Append(call.result, name);
    }
    if (failed(result)) return result;
  }
  return kOk;
}

struct ParticleKind {
  static Ref<QLXMarker> make() {
    return Ref<QLXMarker>(static_cast<QLXModifier*>(makeRef<CQLXParticleGenerator>().get()));
  }
  static bool answers(QLXMarker& object) { return dynamic_cast<CQLXParticleGenerator*>(&object) != nullptr; }
  static ZunResult wrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
    auto* particles = dynamic_cast<CQLXParticleGenerator*>(&object);
    if (!particles) return kErrNotSupported;
    out = makeRef<CZun3dGenParticle>(world, *particles);
    return kOk;
  }
};

}  // namespace

void RegisterParticleKind() {
  CZun3dModifierMgr::Get().registerKind("particle",
                                        {&ParticleKind::make, &ParticleKind::answers, &ParticleKind::wrapper});
}

}  // namespace ruvi
