#include "script/values/timeout.h"

#include <vector>

#include "platform/text/text.h"
#include "script/collections/list.h"
#include "script/interpreter/invoke.h"
#include "script/values/class_support.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

constexpr int kTimeoutFormat = 2266;

// The millisecond clock wraps at 32 bits.
int32_t timeAfter(int32_t time, int32_t period) { return static_cast<int32_t>(uint32_t(time) + uint32_t(period)); }

bool isDue(const TimeoutObject& timeout, int32_t now) {
  return timeout.period != 0 && static_cast<int32_t>(uint32_t(now) - uint32_t(timeout.nextTime)) >= 0;
}

template <int32_t TimeoutObject::*field>
ScriptValue getInteger(VmContext&, TimeoutObject& timeout) {
  return timeout.*field;
}

template <int32_t TimeoutObject::*field>
void setInteger(VmContext& vm, TimeoutObject& timeout, const ScriptValue& value) {
  timeout.*field = static_cast<int32_t>(val_ToIntegerOrError(vm, value).value_or(timeout.*field));
}

void setPeriod(VmContext& vm, TimeoutObject& timeout, const ScriptValue& value) {
  const auto period = val_ToIntegerOrError(vm, value);
  if (!period) return;
  timeout.period = static_cast<int32_t>(*period);
  timeout.nextTime = timeAfter(vm_Milliseconds(vm), timeout.period);
}

ScriptValue getName(VmContext&, TimeoutObject& timeout) { return timeout.name; }
void setName(VmContext& vm, TimeoutObject& timeout, const ScriptValue& value) {
  if (val_CheckString(vm, value)) timeout.name = value;
}

ScriptValue getHandler(VmContext&, TimeoutObject& timeout) { return timeout.handler; }
void setHandler(VmContext& vm, TimeoutObject& timeout, const ScriptValue& value) {
  timeout.handler = val_ToSymbolOrError(vm, value).value_or(timeout.handler);
}

ScriptValue getTarget(VmContext&, TimeoutObject& timeout) { return timeout.target; }
void setTarget(VmContext&, TimeoutObject& timeout, const ScriptValue& value) { timeout.target = value; }

constexpr PropertyRow<TimeoutObject> kTimeoutProperties[] = {
    {sym::time, getInteger<&TimeoutObject::nextTime>, setInteger<&TimeoutObject::nextTime>},
    {sym::name, getName, setName},
    {sym::period, getInteger<&TimeoutObject::period>, setPeriod},
    {sym::persistent, getInteger<&TimeoutObject::persistent>, setInteger<&TimeoutObject::persistent>},
    {sym::timeoutHandler, getHandler, setHandler},
    {sym::target, getTarget, setTarget},
};

void val_TimeoutSetup(ScriptCall& call, TimeoutObject& timeout) {
  const int64_t period = call.integer(2);
  const Symbol handler = call.symbol(3);
  if (call.failed()) return;
  timeout.period = static_cast<int32_t>(period);
  timeout.handler = handler;
  if (call.count() >= 4) timeout.target = call[4];
  if (timeout.period != 0) timeout.nextTime = timeAfter(vm_Milliseconds(call.vm), timeout.period);

  const ScriptValue self = ScriptValue(&timeout);
  ListObject* timeouts = vm_GetTimeoutList(call.vm);
  if (timeouts && val_ListFindIdentical(*timeouts, self) < 0) val_ListAppend(*timeouts, self);
}

ScriptValue findTimeout(ScriptCall& call, const ListObject& timeouts, bool create) {
  const ScriptValue& key = call[1];
  if (key.isInteger()) {
    const auto index = indexArgument(call, 1, timeouts.elements.size());
    return index ? timeouts.elements[*index] : ScriptValue();
  }
  if (!val_CheckString(call.vm, key)) return {};
  for (const ScriptValue& item : timeouts.elements) {
    const auto* timeout = item.as<TimeoutObject>();
    if (timeout && txt_EqualNoCase(timeout->name.text(), key.text())) return item;
  }
  return create ? ScriptValue(makeRef<TimeoutObject>(call.vm, key)) : kVoid;
}

// A handler can change the list or let go of it. The walk visits the timeouts that the list held as it began, from
// the last, each once and only while the list still holds it: a timeout that a handler forgets is not visited, one
// that it adds waits for the next walk, and forgetting one moves none of the others into a second visit or out of
// this one. The walk ends when the movie lets go of the list, also while something else, such as a variable of
// JavaScript that the engine has yet to collect, still holds it.
template <typename Step>
void forEachTimeout(VmContext& vm, ListObject& timeouts, Step step) {
  const ScriptValue keepAlive = ScriptValue(&timeouts);
  const std::vector<ScriptValue> begun = timeouts.elements;
  const auto held = [&] {
    const ListObject* movies = vm_GetTimeoutList(vm);
    return timeouts.refCount() >= 2 && (!movies || movies == &timeouts);
  };
  for (size_t position = begun.size(); position > 0 && held(); --position) {
    const ScriptValue& item = begun[position - 1];
    auto* timeout = item.as<TimeoutObject>();
    if (!timeout) continue;
    // Where no handler changed the list, the timeout is where it was.
    const bool inPlace = position <= timeouts.elements.size() && timeouts.elements[position - 1].identical(item);
    const int64_t index = inPlace ? static_cast<int64_t>(position - 1) : val_ListFindIdentical(timeouts, item);
    if (index >= 0) step(*timeout, static_cast<size_t>(index));
  }
}

// A due timeout's handler may be a movie handler; an event relayed to the target is for the target alone, since the
// movie's own handlers hear it anyway.
void callTarget(VmContext& vm, TimeoutObject& timeout, Symbol handler, bool targetOnly) {
  const ScriptValue arguments[] = {timeout.target, ScriptValue(&timeout)};
  zvq_CallHandler(vm, handler, arguments, nullptr, {.reportErrors = true, .firstArgumentOnly = targetOnly});
}

}  // namespace

TimeoutObject::TimeoutObject(VmContext& vm, ScriptValue timeoutName)
    : ContainerObject(vm), name(std::move(timeoutName)) {}

Symbol TimeoutObject::ilk(VmContext&) const { return sym::timeout; }

bool TimeoutObject::handleMessage(ScriptCall& call) {
  const ScriptValue self = ScriptValue(this);
  if (call.message == sym::new_) {
    val_TimeoutSetup(call, *this);
    return call.answer(self);
  }
  if (call.message == sym::forget) {
    if (ListObject* timeouts = vm_GetTimeoutList(call.vm))
      val_ListDeleteAt(*timeouts, val_ListFindIdentical(*timeouts, self));
    return call.answer();
  }
  return call.message == sym::ilk && call.answer(bi_Ilk(call));
}

bool TimeoutObject::getProperty(VmContext& vm, Symbol key, ScriptValue& out) {
  return readProperty(kTimeoutProperties, *this, vm, key, out);
}

bool TimeoutObject::setProperty(VmContext& vm, Symbol key, const ScriptValue& value) {
  return writeProperty(kTimeoutProperties, *this, vm, key, value);
}

void TimeoutObject::writeText(VmContext& vm, std::string& out) const {
  appendResourceText(vm, out, kTimeoutFormat, name.text());
}

void TimeoutObject::visitChildren(const ChildVisitor& visit) const { visitValue(target, visit); }

void TimeoutObject::releaseChildren() { target = kVoid; }

ScriptValue bi_Timeout(ScriptCall& call) {
  if (call.count() == 0) return plr_TopLevelObject(call.vm, sym::timeout);
  return bi_TimeoutLookup(call, {.create = !hasCurrentExecutionStyle(call.vm)});
}

ScriptValue bi_TimeoutLookup(ScriptCall& call, TimeoutLookup mode) {
  const ListObject* timeouts = vm_GetTimeoutList(call.vm);
  if (!timeouts) return kVoid;
  if (mode.setUp ? call.count() < 1 : call.count() != 1) return call.fail(ScriptError::WrongArgumentCount);
  ScriptValue found = findTimeout(call, *timeouts, mode.create);
  if (auto* timeout = found.as<TimeoutObject>(); timeout && mode.setUp) val_TimeoutSetup(call, *timeout);
  return found;
}

void tmo_FireDue(VmContext& vm, ListObject& timeouts) {
  const int32_t now = vm_Milliseconds(vm);
  forEachTimeout(vm, timeouts, [&](TimeoutObject& timeout, size_t) {
    if (!isDue(timeout, now)) return;
    callTarget(vm, timeout, timeout.handler, false);
    timeout.nextTime = timeAfter(now, timeout.period);
  });
}

void tmo_Relay(VmContext& vm, ListObject& timeouts, Symbol message) {
  forEachTimeout(vm, timeouts, [&](TimeoutObject& timeout, size_t) {
    if (timeout.target.isObject()) callTarget(vm, timeout, message, true);
  });
}

void tmo_ForgetTransient(VmContext& vm, ListObject& timeouts) {
  forEachTimeout(vm, timeouts, [&](const TimeoutObject& timeout, size_t index) {
    if (!timeout.persistent) val_ListDeleteAt(timeouts, index);
  });
}

}  // namespace ruvi
