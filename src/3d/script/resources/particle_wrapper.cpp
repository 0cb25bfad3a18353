/*
 * Gives scripts the properties of a particle system and registers the particle kind with the
 * modifier manager, which can then make a generator, recognise one and wrap it. A property name is
 * turned into an index; the indexes up to the generator's own go to the base class, and the rest
 * are read from or written to the engine's generator with their units and symbols converted. The
 * emitter and the ranges are refused here as whole values. Refusals that need explaining leave
 * their words in refused_, which FailureText hands out afterwards.
 */
#include "3d/script/resources/particle_wrapper.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/particle_object.h"
#include "3d/script/world/plain_wrapper.h"
#include "interfaces/host/results.h"

namespace ruvi {
namespace {

using namespace particle_index;

constexpr int32_t kParticleType = 73;
constexpr GeneratorClass kParticleClass{Kind3d::Particle, kParticleType, "particle"};
// Must equal the method's position in the kind's method table, since CallMethod compares it with a
// looked-up index.
constexpr int32_t kDbgPropList = 6;
// The engine's texture number for no texture; getTexture takes any negative number that way.
constexpr int32_t kNoTexture = -1;

// Blend functions by their symbols, in the engine's order.
constexpr std::string_view kBlendNames[] = {"replace", "add", "multiply", "blend"};

}  // namespace

// The base class and particles_ refer to the same generator, particles_ keeping its full type so
// that the particle settings can be reached. rebind and detach must keep the pointer in step.
CZun3dGenParticle::CZun3dGenParticle(CZun3dWorld& world, CQLXParticleGenerator& particles)
    : CZun3dGenerator(world, particles, kParticleClass), particles_(&particles) {}

// Moves the wrapper to another generator. A replacement of a different type is refused before
// anything changes, so the old pointer stays in place.
bool CZun3dGenParticle::rebind(QLXModifier& replacement) {
  CQLXParticleGenerator* const particles = dynamic_cast<CQLXParticleGenerator*>(&replacement);
  if (!particles) return false;
  particles_ = particles;
  return true;
}

// Accepts integers only and gives the engine exactly 0 or 1, whatever integer the script used. On
// a type mismatch `out` is left untouched.
ZunResult CZun3dGenParticle::readFlag(const ScriptValue& value, uint8_t& out) {
  int64_t flag = 0;
  if (!value.isInteger() || failed(toInteger(value, flag))) return kErrTypeMismatch;
  out = ScriptFlag(flag) ? 1 : 0;
  return kOk;
}

// Checks for a number before converting, so a value that toFloat might convert from another type
// is refused.
ZunResult CZun3dGenParticle::readNumber(const ScriptValue& value, float& out) {
  if (!value.isNumber()) return kErrTypeMismatch;
  return toFloat(value, out);
}

// Follows the stored texture number through the scene graph's texture palette to the script
// object. The answer starts as void, which is what the successful early returns leave in it.
ZunResult CZun3dGenParticle::getTexture(ScriptValue& out) {
  out = ScriptValue::makeVoid();
  const int32_t id = particles_->GetTexture();
  if (id < 0) return kOk;
  QLXSceneGraph* graph = nullptr;
  Ref<QLXPalette> textures;
  // Without a scene graph there is no palette to look in, and the read fails as for an object that
  // is gone.
  if (qlxFailed(particles_->GetSceneGraph(&graph)) || !graph) return kErr3dGone;
  if (const QLXRESULT result = graph->GetPalette(FamilyPalette(Family3d::Textures), &textures); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  Ref<QLXMarker> texture;
  // A number whose palette entry cannot be fetched reads as void and not as an error.
  if (qlxFailed(textures->GetResourcePtr(static_cast<uint32_t>(id), &texture)) || !texture) return kOk;
  // The texture's one wrapper, so that every read answers the same object.
  return world()->valueOf(Family3d::Textures, texture.get(), out);
}

// Void and the integer 0 both take the texture away. Other integers are a type mismatch, and a
// value that is neither integer nor object, such as a string, changes nothing and succeeds.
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
  // The order matters: the wrapper must exist before it is used, and GetIlk must fill `ilk` before
  // it is compared. The last test refuses a texture wrapper that has no engine object behind it,
  // which entryId would otherwise be given.
  if (!wrapper || failed(object->GetIlk(ilk)) || ilk != KindSymbol(Kind3d::Texture) || !wrapper->object()) {
    return kErrTypeMismatch;
  }
  // A texture that is in no palette of this world is texture 0.
  uint32_t id = 0;
  if (failed(world()->entryId(Family3d::Textures, *wrapper->object(), id))) id = 0;
  return MapEngineResult(particles_->SetTexture(static_cast<int32_t>(id)));
}

// Reads one property. The liveness test has to come before any use of particles_, because detach
// sets that pointer to null.
ZunResult CZun3dGenParticle::GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!alive()) return kErr3dGone;
  // Indexes up to and including kGeneratorModifierProperty belong to the base class; the particle
  // properties are numbered from the next one on, so a new one must be added after it.
  if (index <= kGeneratorModifierProperty) return CZun3dGenerator::GetProp(self, property, indexes, out);
  switch (index) {
    case kGravity: return getVectorProperty(VectorPart::Gravity, indexes, out);
    case kWind: return getVectorProperty(VectorPart::Wind, indexes, out);
    case kLifetime: out = static_cast<double>(particles_->GetLifetime()); return kOk;
    case kTexture: return getTexture(out);
    // Kept as a fraction and shown as a percentage: 0.25 reads as 25.
    case kDrag: out = static_cast<double>(particles_->GetDrag() * kPercent); return kOk;
    case kTweenMode:
      // Any tween mode other than by speed reads as age.
      out = symbolValue(particles_->GetTweenMode() == particle::kTweenBySpeed ? "velocity" : "age");
      return kOk;
    case kPaused: out = particles_->GetPaused() ? 1 : 0; return kOk;
    case kFaceCamera: out = particles_->GetFaceCamera() ? 1 : 0; return kOk;
    case kUseUpVector: out = particles_->GetUseUpVector() ? 1 : 0; return kOk;
    // VectorPart::None stands for the up vector in this call and in the matching one in SetProp;
    // it does not mean that there is no vector.
    case kUpVector: return getVectorProperty(VectorPart::None, indexes, out);
    case kBlendFunction: {
      uint32_t blend = 0;
      if (const ZunResult result = MapEngineResult(particles_->GetBlendValue(&blend)); failed(result)) return result;
      // Larger engine values are held to kBlendAlpha, so the name table must reach at least that
      // far.
      out = symbolValue(kBlendNames[std::min<uint32_t>(blend, particle::kBlendAlpha)]);
      return kOk;
    }
    case kEmitter:
    case kColorRange:
    case kSizeRange:
    case kBlendRange: return refuseGroup(index);
    default: return kErrNoSuchProperty;
  }
}

// A group of settings is a step of a chain only, read or set whole it is refused as a property that is not there;
// the words say how it is reached.
ZunResult CZun3dGenParticle::refuseGroup(int32_t index) {
  const std::string_view name = sym_GetName(PropertySymbol(kind(), index));
  // For the emitter the example ends in numParticles, for a range in start, so the words always
  // show a setting that the group has.
  refused_ =
      fmt::format("The {} of particles is no value of its own: its settings are reached through it, as in p.{}.{}",
                  name, name, index == kEmitter ? "numParticles" : "start");
  return kErrNoSuchProperty;
}

// Writes one property, with the same split between base class and particles as GetProp. Values are
// converted before the engine is called, so one of the wrong type changes nothing.
ZunResult CZun3dGenParticle::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!alive()) return kErr3dGone;
  if (index <= kGeneratorModifierProperty) return CZun3dGenerator::SetProp(property, indexes, value);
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
      // Scripts write a percentage: 25 is stored as about 0.25.
      return MapEngineResult(particles_->SetDrag(number * 0.01f));
    case kTweenMode: {
      // Only the two symbols are taken; a string or number goes to refuseSymbol like an unknown
      // symbol.
      const bool velocity = value.isSymbol() && isIn("velocity", value.symbol());
      if (!velocity && !(value.isSymbol() && isIn("age", value.symbol()))) {
        return refuseSymbol(value, "a tween mode", "#age or #velocity");
      }
      return MapEngineResult(particles_->SetTweenMode(velocity ? particle::kTweenBySpeed : particle::kTweenByAge));
    }
    case kPaused:
    case kFaceCamera:
    case kUseUpVector: {
      if (const ZunResult result = readFlag(value, flag); failed(result)) return result;
      // The three switches share one conversion, and the index picks the setter.
      const QLXRESULT set = index == kPaused       ? particles_->SetPaused(flag)
                            : index == kFaceCamera ? particles_->SetFaceCamera(flag)
                                                   : particles_->SetUseUpVector(flag);
      return MapEngineResult(set);
    }
    case kUpVector: return setVectorProperty(VectorPart::None, indexes, value);
    case kBlendFunction: {
      // The blend function is a single symbol, so a write with an index has nothing to address.
      if (!indexes.empty()) return kErrNoSuchProperty;
      // The position in the table is the number sent to the engine: #multiply is found third and
      // sets 2. Reordering the names would change what scripts get.
      for (uint32_t blend = 0; blend < std::size(kBlendNames); ++blend) {
        if (value.isSymbol() && isIn(kBlendNames[blend], value.symbol())) {
          return MapEngineResult(particles_->SetBlendValue(blend));
        }
      }
      (void)refuseSymbol(value, "a blend function", "#replace, #add, #multiply or #blend");
      // The words from refuseSymbol are kept, but its result is dropped, as a wrong blend function
      // is answered as a bad parameter and not as a missing property.
      return kErrBadParam;
    }
    case kEmitter:
    case kColorRange:
    case kSizeRange:
    case kBlendRange: return refuseGroup(index);
    default: return kErrNoSuchProperty;
  }
}

// Stores the explanation and returns the error, so a caller can refuse in one statement. The words
// wait in refused_ until FailureText is called or a later refusal replaces them.
ZunResult CZun3dGenParticle::refuseSymbol(const ScriptValue& value, std::string_view setting, std::string_view takes) {
  refused_ = fmt::format("{} is not {} of particles: {}", ValueWords(value), setting, takes);
  return kErrNoSuchProperty;
}

std::string CZun3dGenParticle::FailureText(ZunResult result, Symbol name) {
  // Taking the words also empties the store, so they are given out once and a later failure falls
  // back to the base class's text.
  std::string words = std::exchange(refused_, {});
  return words.empty() ? CZun3dGenerator::FailureText(result, name) : words;
}

// Only the property list of a live object is handled here; every other call, including one on a
// detached object, is left to the base class.
ZunResult CZun3dGenParticle::CallMethod(ZunMmCallInfo& call) {
  if (alive() && LookupMethodIndex(kind(), call.method) == kDbgPropList) return propertyList(call);
  return CZun3dGenerator::CallMethod(call);
}

// The names without #modifier, each group of settings as a list headed by its own name.
ZunResult CZun3dGenParticle::propertyList(ZunMmCallInfo& call) {
  if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
  // Builds one inner list: the group's name, then its settings from `first` to `last` without the
  // skipped ones. Ranges use the emitter's symbol table too, because the names are shared.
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
      case kGeneratorModifierProperty: continue;
      // Force is left out because it can be neither read nor written. The settings run from index
      // 2 to 13, so without it the list has 11 names after its head.
      case kEmitter: result = group(kMode, kDistribution, {kForce}, name); break;
      case kColorRange:
      case kSizeRange:
      // Each range has just two settings, which gives a list of three symbols with the head.
      case kBlendRange: result = group(kStart, kEnd, {}, name); break;
      default: result = lists().Append(call.result, name);
    }
    if (failed(result)) return result;
  }
  return kOk;
}

namespace {

// The three functions the manager is given for this kind: make a generator, tell whether an object
// is one, and build its script object.
struct ParticleKind {
  static Ref<QLXMarker> make() {
    return Ref<QLXMarker>(static_cast<QLXModifier*>(makeRef<CQLXParticleGenerator>().get()));
  }
  static bool answers(QLXMarker& object) { return dynamic_cast<CQLXParticleGenerator*>(&object) != nullptr; }
  static ZunResult wrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
    // The cast is tested again here, so an object of another type gives an error and leaves `out`
    // unset.
    auto* particles = dynamic_cast<CQLXParticleGenerator*>(&object);
    if (!particles) return kErrNotSupported;
    out = makeRef<CZun3dGenParticle>(world, *particles);
    return kOk;
  }
};

}  // namespace

// Has to run before the manager can serve the name "particle", since this call is what ties the
// name to the functions above.
void RegisterParticleKind() {
  CZun3dModifierMgr::Get().registerKind("particle",
                                        {&ParticleKind::make, &ParticleKind::answers, &ParticleKind::wrapper});
}

}  // namespace ruvi
