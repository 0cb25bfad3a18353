#include "3d/script/modifiers/subdivision.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "3d/geometry/subdivision/subdiv_modifier.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/modifiers/kind_hooks.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {
namespace {

enum SubdivisionProperty : int32_t { kEnabled = 3, kDepth = 4, kTension = 5, kSubdivision = 6, kError = 7 };
constexpr int32_t kSdsType = 76;
constexpr int32_t kUniform = 29, kAdaptive = 30;

class CZun3dGenSubdiv final : public CZun3dGenerator {
 public:
  CZun3dGenSubdiv(CZun3dWorld& world, CQLXSubdivModifier& modifier)
      : CZun3dGenerator(world, modifier, {Kind3d::Subdivision, kSdsType, "genSubdiv"}), subdiv_(&modifier) {}

  // A live one leaves every method to the player; a dead one answers voidP and = as dead wrappers do.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    return alive() ? kErrNoSuchMethod : CZun3dGenerator::CallMethod(call);
  }
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return kErrAccessNotSupported;
  }
  // A way of subdividing that is neither answers as a property not there would, so the words name the ways.
  std::string FailureText(ZunResult result, Symbol name) override {
    std::string refused = std::exchange(refused_, {});
    return refused.empty() ? CZun3dGenerator::FailureText(result, name) : refused;
  }

 protected:
  // A getter the engine fails leaves the first value: 0, 0.0 or #uniform.
  ZunResult getOwn(int32_t index, ScriptValue& out) override {
    switch (index) {
      case kEnabled: {
        bool enabled = false;
        subdiv_->GetEnabled(&enabled);
        return out = enabled ? 1 : 0, kOk;
      }
      case kDepth: {
        uint32_t depth = 0;
        subdiv_->GetDepth(&depth);
        return out = int64_t(depth), kOk;
      }
      case kTension:
      case kError: {
        float value = 0;
        index == kTension ? subdiv_->GetTension(&value) : subdiv_->GetError(&value);
        return out = double(value), kOk;
      }
      case kSubdivision: {
        bool adaptive = false;
        subdiv_->GetAdaptive(&adaptive);
        return out = ConstantSymbol(adaptive ? kAdaptive : kUniform), kOk;
      }
      default: return kErrNoSuchProperty;
    }
  }

  // A value that converts is passed on, and the engine's answer is not: what it refused reads back as it was.
  ZunResult setOwn(int32_t index, const ScriptValue& value) override {
    switch (index) {
      case kEnabled: {
        int64_t flag = 0;
        if (const ZunResult result = toInteger(value, flag); failed(result)) return result;
        if (flag != 0 && flag != 1) return kErrTypeMismatch;
        subdiv_->SetEnabled(flag == 1);
        return kOk;
      }
      case kDepth: {
        int64_t depth = 0;
        if (const ZunResult result = toInteger(value, depth); failed(result)) return result;
        // No count of levels is below none. A depth past the deepest that the budgets of triangles and vertices
        // allow for the model's mesh (five at most) is taken as that deepest, which it then reads back.
        if (depth < 0) return kErrOutOfRange;
        subdiv_->SetDepth(uint32_t(std::min<int64_t>(depth, subdiv_->MaxDepth())));
        return kOk;
      }
      case kTension:
      case kError: {
        float number = 0;
        if (const ZunResult result = toFloat(value, number); failed(result)) return result;
        index == kTension ? subdiv_->SetTension(number) : subdiv_->SetError(number);
        return kOk;
      }
      case kSubdivision: {
        Symbol mode{};
        if (!value.isSymbol() || failed(utils().ValueToSymbol(value, mode))) return kErrTypeMismatch;
        const int32_t constant = LookupConstant(mode);
        if (constant != kAdaptive && constant != kUniform) {
          refused_ = fmt::format("{} is not a way of subdividing: #uniform or #adaptive", ValueWords(value));
          return kErrNoSuchProperty;
        }
        subdiv_->SetAdaptive(constant == kAdaptive);
        return kOk;
      }
      default: return kErrNoSuchProperty;
    }
  }

 private:
  CQLXSubdivModifier* subdiv_;
  std::string refused_;
};

}  // namespace

void RegisterSubdivisionKind() {
  CZun3dModifierMgr::Get().registerKind("sds", KindHooks<CQLXSubdivModifier, QLXModifier, CZun3dGenSubdiv>::hooks);
}

}  // namespace ruvi
