/*
 * Ties a script wrapper to one engine parameter object and one cached script value. The wrapper is
 * alive while it holds that object; detach drops object, world and value together, and most calls
 * then answer kErr3dGone. Derived wrappers reach the engine, link chains and convert numbers
 * through the protected helpers.
 */
#include "3d/script/modifiers/param_wrapper.h"

#include "3d/base/shader.h"
#include "3d/script/support/conversions.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {

CZun3dModParamWrapper::CZun3dModParamWrapper(CZun3dWorld& world, QLXModifierParam& param, Kind3d kind)
    : ModuleObject(world.callback()), world_(&world), param_(&param), kind_(kind) {}

CZun3dModParamWrapper::~CZun3dModParamWrapper() {
  // The user data is cleared only while it still names this wrapper, so that another wrapper
  // registered for the same object keeps its link.
  if (param_ && WrapperOf(*param_) == static_cast<World3dWrapper*>(this)) param_->SetUserData(nullptr);
}

void CZun3dModParamWrapper::detach() {
  world_ = nullptr;
  param_ = nullptr;
  // The value refers to this wrapper: letting it go ends the cycle.
  cached_ = ScriptValue();
}

ZunResult CZun3dModParamWrapper::value(ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  // The value is made at the first request and kept, so later requests hand out the same one.
  if (cached_.isNone()) {
    if (const ZunResult result = wrap(*this, cached_); failed(result)) return result;
  }
  out = cached_;
  return kOk;
}

ZunResult CZun3dModParamWrapper::getNextParam(ScriptValue& out) {
  out = ScriptValue::makeVoid();
  if (!alive()) return kErr3dGone;
  const Ref<QLXModifierParam> next = param_->GetNext();
  if (next && world_) return world_->valueOf(Family3d::ModelResources, next.get(), out);
  return kOk;
}

ZunResult CZun3dModParamWrapper::setNextParam(IZun3dModParam* next) {
  if (!alive()) return kErr3dGone;
  if (next && !next->isAlive()) return kErr3dGone;
  return kOk;
}

ZunResult CZun3dModParamWrapper::linkNext(IZun3dModParam* next) {
  if (!alive()) return kErr3dGone;
  QLXModifierParam* const engine = engineOf(next);
  // The walk starts at the new next object and looks for this one. With a leading to b, asking b
  // to link a visits a, then b, and is refused; linking an object to itself is refused at the
  // first step.
  for (Ref<QLXModifierParam> at(engine); at; at = at->GetNext()) {
    if (at.get() == param_.get()) return kErrBadParam;
  }
  param_->SetNext(engine);
  return kOk;
}

QLXModifierParam* CZun3dModParamWrapper::engineOf(IZun3dModParam* wrapper) {
  const auto held = wrapper ? query<World3dWrapper>(*wrapper) : nullptr;
  return held ? dynamic_cast<QLXModifierParam*>(held->object()) : nullptr;
}

ZunResult CZun3dModParamWrapper::IsIlk(const ScriptValue& asked, ScriptValue& answer) {
  const Symbol own = KindSymbol(kind_);
  // Asked with nothing, it answers the kind's symbol; asked with a symbol, 1 or 0; with anything
  // else, 0. Unlike GetIlk, it answers for a dead wrapper too.
  if (asked.isNone() || asked.isVoid()) return answer = own, kOk;
  if (asked.isSymbol()) return answer = asked.symbol() == own ? 1 : 0, kOk;
  return answer = 0, kOk;
}

ZunResult CZun3dModParamWrapper::GetIlk(Symbol& ilk) {
  if (!alive()) return kErr3dGone;
  ilk = KindSymbol(kind_);
  return kOk;
}

std::string CZun3dModParamWrapper::FailureText(ZunResult result, Symbol) { return GoneFailureText(result, kind_); }

ZunResult CZun3dModParamWrapper::toFloat(const ScriptValue& value, float& out) const {
  const ZunResult result = ReadFiniteFloat(utils(), value, out);
  return result == kErrOutOfRange || !failed(result) ? result : kErrTypeMismatch;
}

ZunResult CZun3dModParamWrapper::toInteger(const ScriptValue& value, int64_t& out) const {
  return failed(utils().ValueToInteger(value, out)) ? kErrTypeMismatch : kOk;
}

}  // namespace ruvi
