/*
 * Finds the player, stage, interpreter and engine that a module's call is about, and calls
 * handlers there. Each search starts from the current call and falls back to something more
 * general, ending with the player's own record. callByName relies on that search through
 * withCallingVm, which also keeps script errors from the caller.
 */
#include "host/support/module_call.h"

#include "movie/modules/call_context.h"
#include "movie/modules/hosting.h"
#include "platform/engine/engine_record.h"
#include "script/core/script_error.h"
#include "script/interpreter/invoke.h"

namespace ruvi {

PlayerRecord* callingPlayer() {
  const CallContext call = reg_GetCallContext();
  if (call.player) return call.player;
  if (call.vm && envOf(*call.vm)) return envOf(*call.vm)->runtime->player;
  return newestHostingPlayer();
}

StageContext* callingStage() {
  const CallContext call = reg_GetCallContext();
  if (call.stage) return call.stage;
  if (call.vm && envOf(*call.vm)) return envOf(*call.vm)->movie->stage;
  const PlayerRecord* player = callingPlayer();
  if (!player || player->contexts.empty()) return nullptr;
  const MovieContext* first = player->contexts.front().get();
  return first && first->movie ? first->movie->stage : nullptr;
}

namespace {

VmContext* defaultVm(const PlayerRecord* player) {
  const ScriptRuntime* runtime = player && player->engineData ? player->engineData->runtime : nullptr;
  return runtime ? runtime->link.vm.get() : nullptr;
}

}  // namespace

VmContext* vmOf(const StageContext& stage) {
  const MovieScriptEnv* env = stage.movie->scriptEnv;
  return env && env->link.vm ? &env->vm() : defaultVm(stage.player);
}

// Walks outward from the innermost frame. An interpreter met first is the answer, but a stage ends
// the walk: with a stage frame inside an interpreter frame, the outer interpreter is not used for
// the inner stage's work.
VmContext* callingVm() {
  for (const ContextFrame* frame = EntryScope::innermost(); frame; frame = frame->previous) {
    if (const auto* vm = std::get_if<VmContext*>(&frame->object)) return *vm;
    if (frame->kind() == ContextFrameKind::Stage) break;
  }
  const StageContext* stage = callingStage();
  return isOpen(stage) ? vmOf(*stage) : defaultVm(callingPlayer());
}

EngineRecord* callingEngine() {
  if (EngineRecord* engine = reg_GetCallEngine()) return engine;
  const PlayerRecord* player = callingPlayer();
  return player && player->engineData ? player->engineData->engine : nullptr;
}

QuietErrors::~QuietErrors() {
  // Only an error that arose during this object's life is cleared. One that was already pending
  // stays for its own reporter.
  if (vm_.failed() && !hadFailed_) zvq_ClearError(vm_);
}

ZunResult callByName(Symbol name, std::span<const ScriptValue> arguments, ScriptValue* result, CallOptions options) {
  const EngineLock lock;
  return withCallingVm([&](VmContext& vm) {
    ScriptValue value;
    const ZunResult code = zvq_CallHandler(vm, name, arguments, result ? &value : nullptr, options);
    // The value is collected in a local and moved out on success alone. A handler that returns
    // nothing gives kVoid, so the caller never receives an empty value.
    if (result && succeeded(code)) *result = value.isNone() ? kVoid : std::move(value);
    return code;
  });
}

}  // namespace ruvi
