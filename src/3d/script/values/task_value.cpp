/*
 * Carries an engine task through script values and gets it back out for native code. Make builds a
 * value and setEngineTask fills it and marks it alive; getEngineTask and IsTaskValue read the task
 * again. The alive flag is separate from the pointer, so a value can be alive and still carry
 * null, and the flag decides whether a property access answers as gone or as having no such
 * property.
 */
#include "3d/script/values/task_value.h"

#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "interfaces/host/values.h"

namespace ruvi {
namespace {

Symbol taskSymbol() { return KindSymbol(Kind3d::Task); }

}  // namespace

ZunResult CZun3dTask::Make(IZunCallback& callback, Ref<QLXTask> task, ScriptValue& out) {
  const auto made = makeRef<CZun3dTask>(callback);
  made->setEngineTask(std::move(task));
  return made->wrap(*made, out);
}

// The value is first resolved to its object and then recognised by its class, not by its ilk. When
// the answer is false, the caller's task is left untouched.
bool CZun3dTask::IsTaskValue(IZunCallback& callback, const ScriptValue& value, Ref<QLXTask>& task) {
  const auto services = query<IZunMmXValueServices>(callback);
  Ref<IZunMmXValue> object;
  if (!services || !services->IsXValue(value) || failed(services->ValueToXValue(value, object))) return false;
  const auto* carried = dynamic_cast<CZun3dTask*>(object.get());
  if (!carried) return false;
  // Read from the member and not through getEngineTask, so a value without a task yet is still
  // recognised and gives null.
  task = carried->task_;
  return true;
}

ZunResult CZun3dTask::getEngineTask(Ref<QLXTask>& out) const {
  if (!alive_) return kErr3dGone;
  out = task_;
  return kOk;
}

void CZun3dTask::setEngineTask(Ref<QLXTask> task) {
  // Passing null counts as setting a task too: the value then answers as alive.
  alive_ = true;
  task_ = std::move(task);
}

ZunResult CZun3dTask::GetProp(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) {
  return alive_ ? kErrNoSuchProperty : kErr3dGone;
}

ZunResult CZun3dTask::SetProp(Symbol, ValueSpan, const ScriptValue&) {
  return alive_ ? kErrNoSuchProperty : kErr3dGone;
}

ZunResult CZun3dTask::AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) {
  return kErrAccessNotSupported;
}

// Without an ilk the answer is #task; a symbol or another value's own ilk is compared with it.
ZunResult CZun3dTask::IsIlk(const ScriptValue& asked, ScriptValue& answer) {
  if (asked.isNone() || asked.isVoid()) return answer = taskSymbol(), kOk;
  if (asked.isSymbol()) return answer = asked.symbol() == taskSymbol() ? 1 : 0, kOk;
  const auto services = query<IZunMmXValueServices>(callback());
  if (services && services->IsXValue(asked)) {
    Ref<IZunMmXValue> other;
    if (const ZunResult result = services->ValueToXValue(asked, other); failed(result)) return result;
    ScriptValue ilk;
    // The other object gets the same question that the first branch above answers, so comparing
    // two task values yields #task and then 1.
    if (const ZunResult result = other->IsIlk(ScriptValue(), ilk); failed(result)) return result;
    return answer = ilk.isSymbol() && ilk.symbol() == taskSymbol() ? 1 : 0, kOk;
  }
  // A plain value such as a number is simply not a task, which is an answer of 0 and no error.
  return answer = 0, kOk;
}

ZunResult CZun3dTask::StringRep(ScriptValue& text) {
  // The text is fixed and does not depend on the task or on whether the value is alive.
  text = ScriptValue("task( IZun3dTask::getName() is not implemented )");
  return kOk;
}

ZunResult CZun3dTask::GetIlk(Symbol& ilk) {
  if (!alive_) return kErr3dGone;
  ilk = taskSymbol();
  return kOk;
}

}  // namespace ruvi
