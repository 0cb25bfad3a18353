/*
 * Runs each script read, write or method on a temporary transform rebuilt from the home's matrix,
 * so no transform is kept between steps. The entry points pass a lambda to onCopy, which reads the
 * home, builds the copy, narrows it to the named part if there is one, runs the step and sends a
 * changed matrix back. AccessPropRef answers with another held value that shares the home and adds
 * a property name, so in a chain such as position.x = 5 the last SetProp lands on that part of a
 * new copy.
 */
#include "3d/script/values/held_transform.h"

#include <vector>

#include "3d/script/support/results.h"
#include "3d/script/values/transform_value.h"

namespace ruvi {

ZunResult CZun3dHeldTransform::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  return onCopy(false, [&](IZunMmXValue& target, const ScriptValue& value) {
    return target.GetProp(value, property, indexes, out);
  });
}

ZunResult CZun3dHeldTransform::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  return onCopy(true,
                [&](IZunMmXValue& target, const ScriptValue&) { return target.SetProp(property, indexes, value); });
}

ZunResult CZun3dHeldTransform::AccessPropRef(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  // Parts go one level deep: a value that already names a part refuses a further one, and so does
  // an indexed access.
  if (property_ != Symbol{} || !indexes.empty()) return kErrAccessNotSupported;
  // A trial run on a throwaway copy: the part it makes is dropped, and only its error matters.
  if (const ZunResult result = onCopy(false,
                                      [&](IZunMmXValue& target, const ScriptValue& value) {
                                        ScriptValue part;
                                        return target.AccessPropRef(value, property, {}, part);
                                      });
      failed(result)) {
    return result;
  }
  // The new value holds the home and not the copy, so it outlives this call and reads the home
  // anew at each step.
  const auto part = makeRef<CZun3dHeldTransform>(callback(), home_, property);
  return part->wrap(*part, out);
}

ZunResult CZun3dHeldTransform::CallMethod(ZunMmCallInfo& call) {
  // Which methods change the transform is not known here, so write-back is on for each of them and
  // onCopy compares the matrices afterwards.
  return onCopy(true, [&](IZunMmXValue& target, const ScriptValue& value) {
    // The method sees the copy, or its part, in place of this one.
    std::vector<ScriptValue> args(call.args.begin(), call.args.end());
    if (!args.empty()) args[0] = value;
    ZunMmCallInfo inner{call.method, call.methodIndex, ValueSpan(args), ScriptValue()};
    const ZunResult result = target.CallMethod(inner);
    // The result is handed over before the code is returned, so the caller gets it on failure too.
    call.result = inner.result;
    return result;
  });
}

ZunResult CZun3dHeldTransform::StringRep(ScriptValue& text) {
  return onCopy(false, [&](IZunMmXValue& target, const ScriptValue&) { return target.StringRep(text); });
}

ZunResult CZun3dHeldTransform::GetIlk(Symbol& ilk) {
  return onCopy(false, [&](IZunMmXValue& target, const ScriptValue&) { return target.GetIlk(ilk); });
}

ZunResult CZun3dHeldTransform::onCopy(bool writeBack,
                                      const std::function<ZunResult(IZunMmXValue&, const ScriptValue&)>& step) {
  QLXSGMatrix matrix;
  if (const ZunResult result = home_->read(matrix); failed(result)) return result;
  ScriptValue value;
  if (const ZunResult result = CZun3dTransform::Make(callback(), matrix, value); failed(result)) return result;
  Ref<IZun3dTransformMatrix> held;
  if (const ZunResult result = unwrap(value, held); failed(result)) return result;
  auto* copy = dynamic_cast<CZun3dTransform*>(held.get());
  if (!copy) return kErrInternal;
  ZunResult result = kOk;
  if (property_ == Symbol{}) {
    result = step(*copy, value);
  } else {
    ScriptValue part;
    Ref<IZunMmXValue> target;
    // The part must come from this copy, since it is the copy's matrix that is compared and
    // written below.
    result = copy->AccessPropRef(value, property_, {}, part);
    if (!failed(result)) result = unwrap(part, target);
    if (!failed(result)) result = step(*target, part);
  }
  // Only a change goes home, so that a method that reads, as inverse(), reads a home that takes no writes as well.
  if (writeBack && !failed(result) && copy->matrix().toMatrix4x4().m != matrix.toMatrix4x4().m) {
    result = home_->write(copy->matrix());
  }
  return result;
}

}  // namespace ruvi
