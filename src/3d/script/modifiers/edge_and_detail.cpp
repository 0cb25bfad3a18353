/*
 * Gives scripts the level-of-detail parameters and the edge-finding modifier of a model. The
 * modifier manager makes and wraps both through the hook rows registered at the end. Each wrapper
 * turns a property name into an index, answers the common properties through shared code and
 * passes its own settings straight to the engine object, so it keeps no copy of them. The
 * level-of-detail wrapper also remembers why a value was refused: SetProp leaves the words and
 * FailureText hands them out once.
 */
#include "3d/script/modifiers/edge_and_detail.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "3d/geometry/modifiers/inker_modifier.h"
#include "3d/scene/modifiers/lod_param.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/modifiers/kind_hooks.h"
#include "3d/script/modifiers/param_wrapper.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/support/conversions.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {
namespace {

// The numbers are the indexes that LookupPropertyIndex gives for each kind's names and must stay
// in step with its tables.
enum LodProperty : int32_t { kName = 0, kNextParam = 1, kAuto = 2, kBias = 3, kLevel = 4 };
enum InkerProperty : int32_t { kCreaseAngle = 3 };

constexpr double kPercent = 100.0;
// Percent to fraction by the single-precision hundredth, in double precision.
constexpr double kFraction = double(0.01f);
constexpr int32_t kInkerType = 72;

class CZun3dModLODParam final : public CZun3dModParamWrapper {
 public:
  CZun3dModLODParam(CZun3dWorld& world, CQLXMRMGeneratorParam& param)
      : CZun3dModParamWrapper(world, param, Kind3d::LodParameters), lod_(&param) {}

  // The next object of this one's chain; null cuts it.
  ZunResult setNextParam(IZun3dModParam* next) override { return linkNext(next); }

  ZunResult CountElements(Symbol, int32_t&) override { return kErrNoSuchProperty; }

  // Bias and level are fractions in the engine and percentages here, so a level of 0.5 is answered
  // as 50. The work is done in single precision and only the product is widened.
  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) override {
    if (!alive()) return kErr3dGone;
    const int32_t index = LookupPropertyIndex(kind(), property);
    switch (index) {
      case kName:
      case kNextParam: return GetModParamCommonProp(*this, index, out);
      case kAuto: {
        // The start value is what a script gets if the engine's getter writes nothing, as the
        // getter's result is not looked at; the same holds for the fraction below.
        bool automatic = false;
        lod_->GetAuto(&automatic);
        return out = automatic ? 1 : 0, kOk;
      }
      case kBias:
      case kLevel: {
        float fraction = 0;
        index == kBias ? lod_->GetBias(&fraction) : lod_->GetLevel(&fraction);
        return out = double(fraction * float(kPercent)), kOk;
      }
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue& value) override {
    // Cleared before anything can fail, so that words left by an earlier refusal are never given
    // for this one.
    refused_.clear();
    if (!alive()) return kErr3dGone;
    const int32_t index = LookupPropertyIndex(kind(), property);
    switch (index) {
      case kName:
      case kNextParam: return SetModParamCommonProp(*this, *this, index, value);
      case kAuto: {
        int64_t flag = 0;
        if (const ZunResult result = toInteger(value, flag); failed(result)) return result;
        return MapEngineResult(lod_->SetAuto(ScriptFlag(flag)));
      }
      case kBias:
      case kLevel: {
        // A number that is none, or one that the setting does not take, is named with what the setting takes.
        const auto refuse = [&](ZunResult result) {
          refused_ = fmt::format("The lod modifier refuses {} for its {}", ValueWords(value),
                                 index == kBias ? "bias, a percent from 0" : "level, a percent from 0 to 100");
          return result;
        };
        double percent = 0;
        // Only a number that is out of range gets the special words. Every other failure to read
        // the value becomes a plain type mismatch, whatever the reader answered.
        if (const ZunResult read = ReadFiniteNumber(utils(), value, percent); failed(read))
          return read == kErrOutOfRange ? refuse(read) : kErrTypeMismatch;
        // The narrowing to float takes up the small error of the single-precision hundredth: 100
        // comes to about 0.99999998 and rounds to exactly 1, and 50 rounds to exactly 0.5.
        const auto fraction = float(percent * kFraction);
        const ZunResult set = MapEngineResult(index == kBias ? lod_->SetBias(fraction) : lod_->SetLevel(fraction));
        // The limits of bias and level are the engine's to judge. Its refusal is passed on with
        // the same words, and its result code is kept.
        return failed(set) ? refuse(set) : set;
      }
      default: return kErrNoSuchProperty;
    }
  }

  std::string FailureText(ZunResult result, Symbol name) override {
    // Taking the words empties refused_, so they serve one failure. With none waiting, the base
    // class words the failure.
    std::string refused = std::exchange(refused_, {});
    return refused.empty() ? CZun3dModParamWrapper::FailureText(result, name) : refused;
  }

  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return kErrAccessNotSupported;
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    // A live wrapper knows no method at all; one whose engine object is gone leaves the call to
    // the answers that dead wrappers share.
    return alive() ? kErrNoSuchMethod : DeadWrapperMethod(callback(), true, Kind3d::LodParameters, call);
  }
  ZunResult StringRep(ScriptValue& text) override {
    text = "lod( IZun3dModLODParam::getName() is not implemented )";
    return kOk;
  }

 private:
  CQLXMRMGeneratorParam* lod_;
  std::string refused_;  // the words for the set just refused, when its value is what was wrong
};

class CZun3dGenInker final : public CZun3dGenerator {
 public:
  CZun3dGenInker(CZun3dWorld& world, CQLXModifierInker& inker)
      : CZun3dGenerator(world, inker, {Kind3d::InkerLines, kInkerType, "genInker"}), inker_(&inker) {}

  // A live one leaves every method to the player; a dead one answers voidP and = as dead wrappers do.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    return alive() ? kErrNoSuchMethod : CZun3dGenerator::CallMethod(call);
  }
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return kErrAccessNotSupported;
  }

 protected:
  // The angle goes to and from the engine as it is, without the percent scale that the
  // level-of-detail settings use.
  ZunResult getOwn(int32_t index, ScriptValue& out) override {
    if (index != kCreaseAngle) return kErrNoSuchProperty;
    out = double(inker_->GetCreaseThreshold());
    return kOk;
  }
  ZunResult setOwn(int32_t index, const ScriptValue& value) override {
    if (index != kCreaseAngle) return kErrNoSuchProperty;
    float angle = 0;
    if (const ZunResult result = toFloat(value, angle); failed(result)) return result;
    // No range is tested here: whether an angle is acceptable is the engine's answer, mapped to a
    // script error.
    return MapEngineResult(inker_->SetCreaseThreshold(angle));
  }

 private:
  CQLXModifierInker* inker_;
};

}  // namespace

// The names are the ones the modifier manager finds these kinds by. The first row makes a
// QLXModifierParam for a parameter chain, the second a QLXModifier.
void RegisterDetailAndEdgeKinds() {
  CZun3dModifierMgr& manager = CZun3dModifierMgr::Get();
  manager.registerKind("lod", KindHooks<CQLXMRMGeneratorParam, QLXModifierParam, CZun3dModLODParam>::hooks);
  manager.registerKind("edges", KindHooks<CQLXModifierInker, QLXModifier, CZun3dGenInker>::hooks);
}

}  // namespace ruvi
