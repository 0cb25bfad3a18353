// The chains of access into a particle system (p.emitter.numParticles, p.colorRange.start.red, p.gravity.y): each
// step a fresh reference that holds the place reached, and the vectors and colours found there.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "3d/script/resources/chain_step.h"
#include "3d/script/resources/particle_object.h"
#include "3d/script/support/chain_steps.h"
#include "3d/script/support/conversions.h"
#include "3d/script/values/held_vector.h"

namespace ruvi {

using namespace particle_index;

// The reference carries the place, not a value read from it, and holds this wrapper through a Ref
// so that it cannot go while a chain is in use.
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
    // For (3, 0, 4) the length is 5, so the direction stored is (0.6, 0, 0.8) and the strength 5;
    // vectorOf multiplies them back to the same vector.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Dividing by a length of 0 would put NaN in the direction. Only the strength is then written,
    // as 0, which makes the vector read back as zero.
    if (length != 0) {
      const QLXVector3 direction{v.x / length, v.y / length, v.z / length};
      const QLXRESULT set =
          gravity ? particles_->SetGravityDirection(direction) : particles_->SetWindDirection(direction);
      // The direction goes first, and a refusal stops here with the strength unchanged.
      if (qlxFailed(set)) return MapEngineResult(set);
    }
    return MapEngineResult(gravity ? particles_->SetGravityStrength(length) : particles_->SetWindStrength(length));
  }
  // Direction and up vector are handed over as given, without being scaled to length 1 here.
  if (component == VectorPart::Direction) return MapEngineResult(particles_->SetDirection(v));
  return MapEngineResult(particles_->SetUpVector(v));
}

ZunResult CZun3dGenParticle::readVector(const ScriptValue& value, MmVector& out) {
  IZunMmVectorServices* services = vectors();
  if (!services) return kErrNoInterface;
  const ZunResult result = ReadFiniteVector(*services, value, out);
  // Success and kErrOutOfRange pass through as they are; any other failure becomes
  // kErrTypeMismatch.
  return result == kErrOutOfRange || !failed(result) ? result : kErrTypeMismatch;
}

ZunResult CZun3dGenParticle::vectorValue(const MmVector& vector, ScriptValue& out) {
  IZunMmVectorServices* services = vectors();
  return services ? services->VectorToValue(vector, out) : kErrNoInterface;
}

ZunResult CZun3dGenParticle::getVectorProperty(VectorPart component, ValueSpan indexes, ScriptValue& out) {
  const MmVector vector = vectorOf(component);
  // Without an index the whole vector is the value; with one, a single component goes out as a
  // number.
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
  // The current vector is fetched only after index and number have been accepted, so a refused
  // value changes nothing. Storing it whole matters for gravity and wind: setting the third
  // component of (3, 0, 0) to 4 gives (3, 0, 4), and both direction and strength change.
  vector = vectorOf(component);
  vector[place] = number;
  return storeVector(component, vector);
}

ColorRecord CZun3dGenParticle::colorOf(bool end) {
  const std::array<float, 4> levels = end ? particles_->GetColorEnd() : particles_->GetColorStart();
  // Levels run from 0 to 1 and are cut, not rounded: 0.5 gives 127.5 and so 127, while 1.2 gives
  // 306 and is held to 255. The clamp must come before the cast, as a float outside the range of
  // uint8_t has no defined conversion.
  const auto channel = [](float level) { return static_cast<uint8_t>(std::clamp(level * 255.0f, 0.0f, 255.0f)); };
  return ColorRecord::fromRgb(channel(levels[0]), channel(levels[1]), channel(levels[2]));
}

ZunResult CZun3dGenParticle::storeColor(bool end, const ColorRecord& color) {
  // An index colour is looked up in the player's colour table; the opacity stays.
  const std::array<float, 3> rgb = ColorToFloats(callback(), color);
  // All four levels are read first because the engine takes them together; the copy then replaces
  // the first three.
  std::array<float, 4> levels = end ? particles_->GetColorEnd() : particles_->GetColorStart();
  std::copy(rgb.begin(), rgb.end(), levels.begin());
  return MapEngineResult(end ? particles_->SetColorEnd(levels) : particles_->SetColorStart(levels));
}

ZunResult CZun3dGenParticle::CountElements(Symbol property, int32_t& count) {
  count = 0;
  if (!alive()) return kErr3dGone;
  // Counts asked of the system itself are answered as if asked of its emitter, so region and path
  // can be counted from either.
  return countAt(ParticlePlace{Group::Emitter}, property, count);
}

ZunResult CZun3dGenParticle::countAt(const ParticlePlace& place, Symbol property, int32_t& count) {
  count = 0;
  if (!alive()) return kErr3dGone;
  // Only the emitter has lists to count; ranges, colours and vectors have no elements.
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
    // Groups are places without a component, while gravity and wind below are components without a
    // group. The functions that take a place rely on this and look at the component first.
    case kEmitter: return makePlace({Group::Emitter}, out);
    case kColorRange: return makePlace({Group::ColorRange}, out);
    case kSizeRange: return makePlace({Group::SizeRange}, out);
    case kBlendRange: return makePlace({Group::BlendRange}, out);
    case kGravity: return makePlace({Group::None, VectorPart::Gravity}, out);
    case kWind: return makePlace({Group::None, VectorPart::Wind}, out);
    default: {
      // Any other property's value takes the rest of the chain.
      return ValueStep(GetProp(self, property, indexes, out), out);
    }
  }
}

ZunResult CZun3dGenParticle::stepInto(const ParticlePlace& from, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  // The emitter's name table also serves the ranges, so start and end are found in it whatever
  // group the chain comes from.
  const int32_t index = LookupPropertyIndex(Kind3d::Emitter, property);
  // A step such as p.emitter.region[2] needs exactly one index. It leads to a point and not to a
  // ParticlePlace, so it is handled before indexes are refused below.
  if (from.group == Group::Emitter && from.component == VectorPart::None && (index == kRegion || index == kPath) &&
      indexes.size() == 1) {
    return pointStep(index, indexes[0], out);
  }
  // A place that already names a vector or colour is the end of the chain: its parts are read and
  // set by getAt and setAt, not stepped into.
  if (!indexes.empty() || from.component != VectorPart::None) return kErrAccessNotSupported;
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

// A point of the emitter's region or path that it has goes on where it lives, so that what a chain sets in it (a
// component, or a method that changes it in place) moves the point as setting the point whole does.
ZunResult CZun3dGenParticle::pointStep(int32_t index, const ScriptValue& number, ScriptValue& out) {
  int64_t place = 0;
  if (const ZunResult result = utils().ValueToInteger(number, place); failed(result)) return result;
  const bool region = index == kRegion;
  // A point past the list is refused as its read is, before the chain goes on.
  if (place < 1 || place > int64_t(points(region).size())) return kErr3dBadIndex;
  // Both functions below capture this Ref, so the wrapper stays in memory as long as the vector
  // that uses them. They still test alive() each time, since the world may let the system go in
  // between.
  const Ref<CZun3dGenParticle> self(this);
  const auto home = std::make_shared<const CZun3dHeldVector::Home>(
      CZun3dHeldVector::Home{[self, region, place](CZun3dHeldVector::Vector& vector) -> ZunResult {
                               if (!self->alive()) return kErr3dGone;
                               // The list is read again on each access and the place checked
                               // again, because the list may have become shorter since the step
                               // was made. The reference to the point is into this local copy, so
                               // the values are copied out before it ends.
                               const std::vector<QLXVector3> held = self->points(region);
                               if (place > int64_t(held.size())) return kErr3dBadIndex;
                               const QLXVector3& point = held[size_t(place - 1)];
                               vector = {point.x, point.y, point.z, 1};
                               return kOk;
                             },
                             [self, index, place](const CZun3dHeldVector::Vector& vector) -> ZunResult {
                               if (!self->alive()) return kErr3dGone;
                               ScriptValue value;
                               if (const ZunResult result = self->vectorValue(vector, value); failed(result))
                                 return result;
                               // The span only points at this local, which must live until
                               // setEmitter returns. With one index, the call replaces that point
                               // and leaves the others to setEmitter.
                               const ScriptValue at(place);
                               return self->setEmitter(index, ValueSpan(&at, 1), value);
                             }});
  const auto vector = makeRef<CZun3dHeldVector>(callback(), home);
  return wrap(*vector, out);
}

ZunResult CZun3dGenParticle::getAt(const ParticlePlace& place, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  // The component decides before the group does: a colour place still carries Group::ColorRange,
  // and would otherwise be read as the range itself.
  switch (place.component) {
    case VectorPart::None: break;
    case VectorPart::ColorStart:
    case VectorPart::ColorEnd:
      return GetColorProperty(callback(), property, colorOf(place.component == VectorPart::ColorEnd), out);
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
      // One channel is changed in a copy of the current colour, which is then stored whole. A bad
      // name or value returns before storeColor, so the system keeps its colour.
      ColorRecord color = colorOf(end);
      if (const ZunResult result = SetColorChannel(value, channel, color); failed(result)) return result;
      return storeColor(end, color);
    }
    default: {
      if (!indexes.empty()) return kErrAccessNotSupported;
      // Works like a set by index: the component is changed in a copy and the vector stored whole,
      // so p.gravity.y = 0 works out gravity's direction and strength anew.
      MmVector vector = vectorOf(place.component);
      if (const ZunResult result = SetVectorComponent(property, value, vector); failed(result)) return result;
      return storeVector(place.component, vector);
    }
  }
  const int32_t index = LookupPropertyIndex(Kind3d::Emitter, property);
  if (index == kNoSuchName && place.group == Group::Emitter) return kErrNoSuchProperty;
  // Only places without a component come this far, so what is left is a setting of the emitter or
  // the start or end of a range.
  if (place.group == Group::Emitter) return setEmitter(index, indexes, value);
  return setRange(place.group, index, indexes, value);
}

// A vector method works on a copy of the vector (p.gravity.getNormalized()), which the system keeps as it was; a
// group of settings takes a call without effect, and a colour answers none.
ZunResult CZun3dGenParticle::callAt(const ParticlePlace& place, ZunMmCallInfo& call) {
  if (!alive()) return kErr3dGone;
  switch (place.component) {
    // The call's result is left as it came in.
    case VectorPart::None: return kOk;
    case VectorPart::ColorStart:
    case VectorPart::ColorEnd: return kErrNoSuchMethod;
    default: {
      // This local is dropped after the call, so a method that changes its vector in place has no
      // lasting effect here. Points of a region or path differ: pointStep gives them a way to
      // write back.
      MmVector vector = vectorOf(place.component);
      return CallVectorMethod(callback(), call, vector);
    }
  }
}

}  // namespace ruvi
