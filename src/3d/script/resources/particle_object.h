// The script object of a particle system, shared by the files that give it its own properties, the steps of its
// chains into the emitter, the ranges and the vectors, and the emitter's and ranges' settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "3d/geometry/particles/particle_generator.h"
#include "3d/script/resources/generator_wrapper.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {

namespace particle_index {

enum ParticleProperty : int32_t {
  kGravity = kGeneratorModifierProperty + 1,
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

// Drag and opacity are percentages to scripts.
inline constexpr float kPercent = 100;

inline bool isIn(std::string_view name, Symbol symbol) { return sym_NameStoreFind(name) == symbol; }
inline MmVector toVector(const QLXVector3& v) { return {v.x, v.y, v.z, 1}; }
inline QLXVector3 fromVector(const MmVector& v) { return {v[0], v[1], v[2]}; }

}  // namespace particle_index

class CZun3dGenParticle final : public CZun3dGenerator {
 public:
  // The settings a chain stands on: a group of settings, then perhaps a vector or colour of it.
  enum class Group : uint8_t { None, Emitter, ColorRange, SizeRange, BlendRange };
  enum class VectorPart : uint8_t { None, Gravity, Wind, Direction, ColorStart, ColorEnd };
  struct ParticlePlace {
    Group group = Group::None;
    VectorPart component = VectorPart::None;
  };

  CZun3dGenParticle(CZun3dWorld& world, CQLXParticleGenerator& particles);

  void detach() override {
    particles_ = nullptr;
    CZun3dGenerator::detach();
  }

  ZunResult CountElements(Symbol property, int32_t& count) override;
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  std::string FailureText(ZunResult result, Symbol name) override;

  ZunResult getAt(const ParticlePlace& place, Symbol property, ValueSpan indexes, ScriptValue& out);
  ZunResult setAt(const ParticlePlace& place, Symbol property, ValueSpan indexes, const ScriptValue& value);
  ZunResult stepInto(const ParticlePlace& from, Symbol property, ValueSpan indexes, ScriptValue& out);
  // The step into one point of the emitter's region or path, `index` naming the list.
  ZunResult pointStep(int32_t index, const ScriptValue& number, ScriptValue& out);
  ZunResult countAt(const ParticlePlace& place, Symbol property, int32_t& count);
  ZunResult callAt(const ParticlePlace& place, ZunMmCallInfo& call);

 protected:
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErrNoSuchProperty; }
  bool rebind(QLXModifier& replacement) override;

 private:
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
  // A symbol that is none of a setting's answers is refused as a property not there would be; these words say what
  // the setting takes instead.
  ZunResult refuseSymbol(const ScriptValue& value, std::string_view setting, std::string_view takes);
  // A group of settings read or set whole; these words say how its settings are reached.
  ZunResult refuseGroup(int32_t index);

  CQLXParticleGenerator* particles_;
  std::string refused_;
};

}  // namespace ruvi
