/*
 * Carries calls from native code into scripts and built-ins. The callers of makeCall supply a
 * dispatch function that finds who takes the call; makeCall pushes the arguments, asks that
 * function, runs a handler that it entered and hands back the result. Calls from the player open
 * an EntryState around this, so the run that they interrupt gets its state back, while the nested
 * ones share the state and errors of the running script. Events for a script or a cast library
 * skip makeCall: they look up a handler index and run it through zvq_RunEntered.
 */
#include "script/interpreter/invoke.h"

#include <algorithm>

#include "platform/base/scoped_value.h"
#include "script/interpreter/frames.h"
#include "script/interpreter/run.h"

namespace ruvi {
namespace {

// clang-format off
constexpr Symbol kScriptEventTable[] = {
    sym::mouseDown, sym::mouseUp, sym::keyDown, sym::keyUp, sym::timeout, sym::prepareFrame, sym::mouseStillDown,
    sym::mouseEnter, sym::mouseLeave, sym::mouseWithin, sym::idle, sym::startMovie, sym::stopMovie, sym::stepMovie,
    sym::enterFrame, sym::exitFrame, sym::activateWindow, sym::deactivateWindow, sym::closeWindow, sym::openWindow,
    sym::moveWindow, sym::zoomWindow, sym::resizeWindow, sym::rightMouseDown, sym::rightMouseUp, sym::mouseUpOutSide,
    sym::beginSprite, sym::endSprite,
};
// clang-format on

// Pushes the arguments, lets `dispatch` find who takes the call, and runs the handler that it may have entered.
template <class Dispatch>
bool makeCall(VmContext& vm, Symbol name, Arguments arguments, ScriptValue* result, bool maySuspend,
              Dispatch dispatch) {
  if (!zvq_StackReserve(vm, arguments.size())) return false;
  for (const ScriptValue& argument : arguments) vm.stack.push(argument);
  ScriptCall call(vm, name, std::ssize(arguments), result != nullptr);

  bool handled = false;
  {
    const ActiveRun active(vm);  // what a built-in runs meanwhile must not leave frames above the arguments
    handled = dispatch(call);
  }
  // A native caller that waits for a result needs it on return, so such a run must not suspend.
  call.complete(maySuspend && !result);
  vm.stack.popTo(vm.stack.top - call.count());

  // With `result` the caller gets void for an unhandled, failed or empty call; without it the
  // value becomes `vm.result`, which an empty one leaves alone.
  if (result) {
    *result = handled && !vm.failed() && !call.result.isNone() ? std::move(call.result) : kVoid;
  } else if (!vm.failed()) {
    deliverResult(vm, std::move(call.result), false);
  }
  return handled;
}

// An error raised before any handler ran, as when the calls are nested too deeply to enter one more, has been told
// of by no run; the sender's line is where it arose.
void reportUntold(VmContext& vm) {
  if (!vm.failed() || vm.errorReported) return;
  const ScriptError error = vm.error;
  if (vm.globals.reportRunError) vm.globals.reportRunError(vm);
  vm.error = error;  // reporting may clear it, or run scripts
  vm.errorReported = true;
  vm.runState = RunState::Error;
}

// The same for the player, which learns of an error by its number and gets its pending request carried out. A
// handler that passes has not taken the message, so the player offers it to the next script. One that aborts ends
// the running handlers that sent the message as well: the caller's state comes back as a stop.
template <class Dispatch>
bool enterFromPlayer(VmContext& vm, Symbol name, Arguments arguments, ScriptValue* result,
                     std::optional<ScriptError>* error, Dispatch dispatch) {
  bool handled = false;
  bool aborted = false;
  // Only a script's send keeps what is untold, for its own offers; the handlers they run send on their own behalf.
  const bool fromScript = vm.sendingFromScript;
  const ScopedValue ownSends(vm.sendingFromScript, false);
  {
    const EntryState entry(vm);
    handled = makeCall(vm, name, arguments, result, entry.outermost(), dispatch);
    if (fromScript && vm.failed() && !vm.errorReported) {
      vm.untoldBySend = {vm.error, vm.errorValue, vm.errorText};
    } else {
      reportUntold(vm);
    }
    handled = handled && vm.runState != RunState::Pass;
    // `aborted` and `*error` have to be taken inside this block, since the end of `entry` puts the
    // interrupted run's state back. The stop is then set again after it.
    aborted = !entry.outermost() && !vm.failed() && vm.runState == RunState::Stop;
    if (error) *error = vm.failed() ? std::optional(vm.error) : std::nullopt;
    if (handled) runPendingRequest(vm);
  }
  if (aborted) vm.runState = RunState::Stop;
  return handled;
}

// `eventNames` gives each event slot's index into the names, negative for none. The name must be
// bound to a movie handler; one bound to a built-in does not answer an event.
const ScriptNameEntry* eventHandlerIn(const ScriptContextSlot* slot, size_t eventSlot) {
  const NameIndex name = slot ? slot->context.eventNames[eventSlot] : -1;
  if (name < 0 || slot->symbolAt(name) == kNoSymbol) return nullptr;
  return slot->names[name].binding == NameBinding::MovieHandler ? &slot->names[name] : nullptr;
}

// The number has three meanings. Zero or below is a negated handler index, so -3 gives handler 3.
// From 1 to kEventSlotCount it is a slot, read at number - 1 if `eventMask` has its bit. Above
// that the handler is searched for by name. The answer -1 means none.
int handlerOfEvent(const ScriptBlock& script, ScriptEvent event) {
  const int number = static_cast<int>(event);
  if (number <= 0) return -number;
  if (number > kEventSlotCount) return zvq_HandlerIndex(script, evt_EventSymbol(event));
  return (script.eventMask & eventBit(event)) && number <= std::ssize(script.eventHandlers)
             ? script.eventHandlers[number - 1]
             : -1;
}

}  // namespace

// Events count from 1 and the table from 0, so its order must follow ScriptEvent: 1 is mouseDown.
// An event of 0 or less wraps round to a huge index and gives kNoSymbol.
Symbol evt_EventSymbol(ScriptEvent event) {
  const size_t index = static_cast<size_t>(event) - 1;
  return index < std::size(kScriptEventTable) ? kScriptEventTable[index] : kNoSymbol;
}

int evt_EventSlot(Symbol handlerName) {
  // An unknown name lands at the table's end, position 28, so kEventSlotCount must not exceed the
  // table's size if that is to give -1. Names past the slots give -1 too.
  const auto slot = std::ranges::find(kScriptEventTable, handlerName) - kScriptEventTable;
  return slot < kEventSlotCount ? static_cast<int>(slot) : -1;
}

// Unless only built-ins are asked for, the first argument is offered the call before any handler
// is searched for. In the answer, not found outranks a raised error, and kErrBadParam stands for
// whatever error the call raised.
ZunResult zvq_CallHandler(VmContext& vm, Symbol name, Arguments arguments, ScriptValue* result, CallOptions options) {
  if (symbolNumber(name) < 0) return kErrSymbolExpected;
  const EntryState entry(vm);
  VmGlobals& globals = vm.globals;
  const auto report = globals.reportRunError;
  if (!options.reportErrors) globals.reportRunError = nullptr;
  ++globals.outsideCalls;
  const bool found = makeCall(vm, name, arguments, result, entry.outermost(), [&](ScriptCall& call) {
    if (options.builtinsOnly) return callBuiltinNamed(call);
    call.receiverAlone = options.firstArgumentOnly;
    return offerToFirstArgument(call) || (!options.firstArgumentOnly && zvq_FindHandler(call, nullptr));
  });
  --globals.outsideCalls;
  globals.reportRunError = report;
  return !found ? kErrHandlerNotFound : vm.failed() ? kErrBadParam : kOk;
}

// Contexts count from 1 and slots from 0. A missing slot still goes through enterFromPlayer, so
// `*error` is set or cleared all the same.
bool zvq_CallCastLibHandler(VmContext& vm, int contextNumber, Symbol name, Arguments arguments, ScriptValue* result,
                            std::optional<ScriptError>* error) {
  const ScriptContextSlot* slot = vm.globals.slotAt(contextNumber - 1);
  return enterFromPlayer(vm, name, arguments, result, error,
                         [&](ScriptCall& call) { return slot && zvq_CallMovieHandlerBySymbol(call, *slot); });
}

bool zvq_SendToObject(VmContext& vm, ValueObject* object, Symbol message, Arguments arguments, ScriptValue* result,
                      std::optional<ScriptError>* error) {
  return enterFromPlayer(vm, message, arguments, result, error,
                         [&](ScriptCall& call) { return object && call.forward(*object, message) && !call.failed(); });
}

// Runs in the caller's state, without an EntryState, and never suspends. The Ref keeps the object
// alive while it handles the message.
bool zvq_SendNested(VmContext& vm, ValueObject& object, Symbol message, Arguments arguments, ScriptValue* result,
                    bool inScript) {
  return makeCall(vm, message, arguments, result, false, [&](ScriptCall& call) {
    return inScript ? Ref<ValueObject>(&object)->handleMessageInScript(call) : call.forward(object, message);
  });
}

// An object registered under the name in `methodObjects` comes first; if it declines, the built-in
// is tried, and only then is the error raised.
bool zvq_CallBuiltinNested(VmContext& vm, Symbol name, Arguments arguments, ScriptValue* result) {
  return makeCall(vm, name, arguments, result, false, [&](ScriptCall& call) {
    const ScriptValue* method = vm.globals.methodObjects.find(name);
    if ((method && method->isObject() && call.forward(*method->object(), name)) || callBuiltinNamed(call)) return true;
    call.fail(ScriptError::HandlerNotDefined, name);
    return false;
  });
}

bool zvq_CallNested(VmContext& vm, Symbol name, Arguments arguments, ScriptValue* result) {
  return makeCall(vm, name, arguments, result, false, zvq_CallBySymbol);
}

bool evt_SendEventToCastLibScripts(VmContext& vm, int contextNumber, ScriptEvent event) {
  const ScriptContextSlot* slot = vm.globals.slotAt(contextNumber - 1);
  const size_t eventSlot = static_cast<size_t>(event) - 1;
  if (!slot || eventSlot >= kEventSlotCount) return false;
  const ScriptNameEntry* handler = eventHandlerIn(slot, eventSlot);
  // The context's own handler wins over its fallback's. `fallbackSlot` is already a slot index,
  // hence no - 1.
  if (!handler) handler = eventHandlerIn(vm.globals.slotAt(slot->context.fallbackSlot), eventSlot);
  return handler && zvq_RunEntered(vm, vm.startState, handler->script, handler->index);
}

bool evt_SendEventToScript(VmContext& vm, ScriptBlock* script, ScriptEvent event) {
  const int handler = script ? handlerOfEvent(*script, event) : -1;
  return handler >= 0 && zvq_HandlerRecordAt(*script, handler) && zvq_RunEntered(vm, vm.startState, script, handler);
}

bool evt_SendEventToInstance(VmContext& vm, ValueObject* instance, ScriptEvent event) {
  const ScriptValue self = instance;
  const Symbol message = evt_EventSymbol(event);
  const EntryState entry(vm);
  const bool handled = makeCall(vm, message, {&self, 1}, nullptr, entry.outermost(), [&](ScriptCall& call) {
    return instance && call.forward(*instance, message) && !call.failed();
  });
  // A failed handler keeps the event too, while one that passes does not. This is settled from the
  // state that the handler left, before the pending request runs.
  const bool kept = vm.failed() || (handled && vm.runState != RunState::Pass);
  if (handled) runPendingRequest(vm);
  return kept;
}

bool evt_SendMessageToInstance(VmContext& vm, ValueObject* instance, Symbol message, Arguments others,
                               ScriptValue* result, std::optional<ScriptError>* error) {
  std::vector<ScriptValue> arguments = {instance};
  arguments.insert(arguments.end(), others.begin(), others.end());
  std::optional<ScriptError> raised;
  const bool handled = zvq_SendToObject(vm, instance, message, arguments, result, &raised);
  if (error) *error = raised;
  // zvq_SendToObject answers false when the object fails the call while taking it, so a raised
  // error is counted here as having taken the message.
  return handled || raised;
}

}  // namespace ruvi
