// The player's side of its JavaScript module (player/javascript/javascript_module.h). The module is opened when a
// movie first compiles or loads a script in JavaScript; until then no engine, script or object of JavaScript exists,
// and each entry answers as the module would for none. Where it cannot be opened, every script in JavaScript fails
// to compile or load with an error that says why.
#include "player/javascript/javascript_module.h"
#include "platform/resources/resources.h"
#include "platform/system/program_module.h"
#include "player/javascript/bindings.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/upcalls.h"
#include "script/core/script_instance.h"
#include "script/stored/upcalls.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

constexpr int kEngineMissingText = 5409;
constexpr int kEngineErrorNumber = 4;

struct LoadedModule {
  JsModule* module = nullptr;
  std::optional<std::string> failure;  // why it cannot be opened, once that was tried
};

LoadedModule& loaded() {
  static LoadedModule instance;
  return instance;
}

// The module, opened now if it was not; null after reporting why it cannot be, as an error of SCRIPT.
JsModule* openModule(VmContext& vm, ScriptBlock& script) {
  LoadedModule& state = loaded();
  if (!state.module && !state.failure) {
    const ModuleEntry found = sys_OpenModule(kJsModuleFile, kJsModuleEntry);
    const auto entry = reinterpret_cast<decltype(&ruvi_javascript_module)>(found.entry);
    state.module = entry ? entry(kJsModuleVersion) : nullptr;
    if (!state.module) {
      state.failure = entry ? std::string("the module ") + kJsModuleFile + " is of another version" : found.error;
    }
  }
  if (state.module) return state.module;
  zvq_SetLastErrorNumber(kEngineErrorNumber);
  plr_ReportError(vm, kRunErrorTexts, kEngineErrorNumber);
  plr_ReportErrorText(vm, &script, res_GetString(kEngineMissingText), "", *state.failure, true, kEngineErrorNumber, -1);
  return nullptr;
}

// Null until a script in JavaScript opened it.
JsModule* openedModule() { return loaded().module; }

}  // namespace

void jsb_CompileScript(CompileState& state) {
  if (JsModule* module = openModule(state.vm, state.script)) return module->compileScript(state);
  state.script.flags &= ~kScriptJavaScript;
  state.error = CompileError::OutsideHandler;
}

bool jsb_HoldsOwnSource(const ScriptBlock& script) {
  return !script.literals.empty() && script.literals[0].value.isString() &&
         script.literals[0].value.text().starts_with(kJsSourceMark);
}

void jsb_LoadCompiledScript(VmContext& vm, ScriptBlock& script, int version) {
  // Code that another player stored is never run: its member's text is compiled again, which opens the module, and
  // says why it cannot be opened only then.
  if (JsModule* module = jsb_HoldsOwnSource(script) ? openModule(vm, script) : nullptr)
    return module->loadCompiledScript(vm, script, version);
  script.flags &= ~kScriptJavaScript;
}

void jsb_UnloadScript(VmContext& vm, ScriptBlock& script) {
  if (JsModule* module = openedModule()) module->unloadScript(vm, script);
}

ScriptValue jsb_CallFunctionOp(VmContext& vm, const ScriptValue& scope, const ScriptValue& function) {
  if (JsModule* module = openedModule()) return module->callFunctionOp(vm, scope, function);
  vm.runState = RunState::Stop;
  return {};
}

ScriptValue jsb_NewScriptInstance(VmContext& vm, ScriptBlock& script) {
  if (JsModule* module = openedModule()) return module->newScriptInstance(vm, script);
  return val_NewScriptInstance(vm, script);
}

void jsb_AddInstanceProperty(VmContext& vm, ValueObject& object, Symbol name, const ScriptValue& value) {
  if (JsModule* module = openedModule()) return module->addInstanceProperty(vm, object, name, value);
  object.setProperty(vm, name, value);
}

ScriptBlock* jsb_InstanceScript(ValueObject& object) {
  JsModule* module = openedModule();
  return module ? module->instanceScript(object) : nullptr;
}

void jsb_SetDebugHooks(VmContext& vm, bool on) {
  if (JsModule* module = openedModule()) module->setDebugHooks(vm, on);
}

void plr_JsDropContext(VmContext& vm) {
  if (JsModule* module = openedModule()) module->dropContext(vm);
}

void jsb_DropPromiseJobs(VmContext& vm, const ScriptEnvLink& movie) {
  if (JsModule* module = openedModule()) module->dropPromiseJobs(vm, movie);
}

void jsb_Shutdown(VmContext& vm) {
  if (JsModule* module = openedModule()) module->shutdown(vm);
}

void jsb_CollectGarbage(VmContext& vm) {
  if (JsModule* module = openedModule()) module->collectGarbage(vm);
}

}  // namespace ruvi
