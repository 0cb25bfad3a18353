/*
 * Sets up and tears down the interpreter contexts that share one VmGlobals. The first context made
 * on empty globals also creates the top-level objects and registers the built-in modules.
 * zvq_CheckAbort stops a running script by raising an error in its context.
 */
#include "script/trace/script_env.h"

#include "script/modules/plix_modules.h"
#include "script/trace/error_reports.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

void zvq_ReleasePlixLists(VmGlobals& globals) {
  globals.methodObjects.clear();
  globals.modules.reset();
}

}  // namespace

void zvq_NewVmGlobals(VmGlobals& globals) {
  zvq_InitVmGlobals(globals);
  globals.reportCompileError = zvq_ReportCompileError;
  globals.reportRunError = zvq_ReportRunError;
}

VmContext& zvq_NewScriptEnv(ScriptEnvLink& link, VmGlobals& globals, MovieScriptEnv* owner) {
  // Taken before the new VmContext exists, so that it cannot count itself.
  const bool first = globals.contexts.empty();
  link.globals = &globals;
  link.env = owner;
  link.vm = std::make_unique<VmContext>(link);
  if (first) plr_CreateTopLevelObjects(*link.vm);
  if (first) plix_RegisterBuiltInModules(*link.vm);
  return *link.vm;
}

void zvq_DisposeScriptEnv(ScriptEnvLink& link) {
  // Comes before the reset because it needs the live context. A link without a context is left
  // alone.
  if (link.vm && link.globals->javaScript) plr_JsDropContext(*link.vm);
  link.vm.reset();
}

void zvq_ReleaseScriptEnvData(VmContext& vm) {
  plr_ReleaseTopLevelObjects(vm);
  vm.result = kVoid;
  vm.errorValue = {};
  vm.globals.releaseValues();
  zvq_ReleasePlixLists(vm.globals);
}

bool zvq_CheckAbort(VmContext& vm) {
  const CastLibScope scope(vm);
  if (!vm_ShouldAbort(vm)) return false;
  zvq_RaiseError(vm, ScriptError::Interrupted);
  return true;
}

}  // namespace ruvi
