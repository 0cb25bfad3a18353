/*
 * Keeps a player's script modules and the names of its open libraries in one record per VmContext,
 * made on first use. Registration appends a module object for each permitted class and points its
 * global methods at it; the built-ins then look modules up by number or name. The open libraries
 * are a separate list of names that has no effect on which modules can be found.
 */
#include "script/modules/plix_modules.h"

#include <algorithm>

#include "platform/input/input_state.h"
#include "platform/text/text.h"
#include "registry/registry.h"
#include "script/modules/plix_object.h"
#include "script/modules/upcalls.h"
#include "script/values/class_support.h"

namespace ruvi {

struct ModuleLibraries {
  std::vector<ScriptValue> modules;
  std::vector<std::string> openLibraries;
};

namespace {

constexpr int kModuleListHeading = 2216;
constexpr int kNoSuchLibrary = -1;

ModuleLibraries& modulesOf(VmContext& vm) {
  if (!vm.globals.modules) vm.globals.modules = std::make_shared<ModuleLibraries>();
  return *vm.globals.modules;
}
const std::string& nameOf(const ScriptValue& module) { return module.as<PlixModuleObject>()->table.name; }

auto findLibrary(VmContext& vm, std::string_view name) {
  return std::ranges::find_if(modulesOf(vm).openLibraries,
                              [&](const auto& open) { return txt_EqualNoCase(open, name); });
}

// The module that the first argument names or numbers; no object when there is none.
ScriptValue moduleArgument(ScriptCall& call) {
  // Numbers count from 1 in the order of registration: with three modules, 3 gives modules[2],
  // while 0 and 4 give no object.
  const ScriptValue& key = call.value(1);
  if (call.failed()) return {};
  if (!key.isInteger()) return val_CheckString(call.vm, key) ? findPlixModule(call.vm, key.text()) : ScriptValue();
  const auto& modules = modulesOf(call.vm).modules;
  return key.integer() >= 1 && key.integer() <= std::ssize(modules) ? modules[key.integer() - 1] : ScriptValue();
}

// An error already raised while the argument was read stands; otherwise the failure names the key
// that the script passed.
ScriptValue missingModule(ScriptCall& call) {
  return call.failed() ? ScriptValue() : call.fail(ScriptError::ModuleNotFound, call[1]);
}

}  // namespace

void plix_RegisterBuiltInModules(VmContext& vm) {
  if (const RegCache* cache = reg_GetRegCache()) {
    for (const RegEntry& entry : cache->entriesFor(IZunMmXScript::kId)) plix_LoadMsgTable(vm, entry);
  }
}

void plix_LoadMsgTable(VmContext& vm, const RegEntry& entry) {
  if (!vm_IsClassAllowed(vm, entry.classId)) return;
  const ScriptValue module =
      makeRef<PlixModuleObject>(entry.classId, plix_ParseMsgTable(entry.dict->getOr(key::kMsgTable, std::string())));
  // The module is listed before its table's error is looked at, so one with a faulty table can
  // still be found.
  modulesOf(vm).modules.push_back(module);

  const MessageTable& table = module.as<PlixModuleObject>()->table;
  for (const ModuleMethod& method : table.methods) {
    if (!method.global) continue;
    // A global method declared by two modules goes to the one loaded last.
    vm.globals.methodObjects[method.name] = module;
  }
  if (table.error) {
    zvq_SetError(vm, *table.error, table.name);
    if (vm.globals.reportRunError) vm.globals.reportRunError(vm);
    // Cleared so that the error is not still pending when the next class is loaded.
    zvq_ClearError(vm);
  }
}

const std::vector<ScriptValue>& plixModules(VmContext& vm) { return modulesOf(vm).modules; }

ScriptValue findPlixModule(VmContext& vm, std::string_view name) {
  for (const ScriptValue& module : modulesOf(vm).modules) {
    if (txt_EqualNoCase(nameOf(module), name)) return module;
  }
  return {};
}

ScriptValue plix_NewByName(ScriptCall& call) {
  const ScriptValue module = moduleArgument(call);
  if (!module.isObject()) return missingModule(call);
  // The module takes the place of its name or number, so that `new` arrives with the module as its
  // receiver; plix_NewInstance later puts the instance there.
  call.replaceArgument(1, module);
  call.forward(*module.object(), sym::new_);
  return std::move(call.result);
}

ScriptValue bi_Plix(ScriptCall& call) {
  const ScriptValue module = moduleArgument(call);
  if (module.isObject()) return module;
  return call.vm.debuggerActive ? kVoid : missingModule(call);
}

ScriptValue bi_OpenXLib(ScriptCall& call) {
  const std::string_view name = call.text(1);
  auto& libraries = modulesOf(call.vm).openLibraries;
  // Opening a name twice, in whatever case, adds it once, so a single bi_CloseXLib removes it.
  if (call.failed() || findLibrary(call.vm, name) != libraries.end()) return {};
  const ModuleFileSearch search = plr_FindModuleFile(call.vm, name);
  if (search == ModuleFileSearch::NotFound) return call.fail(ScriptError::ModuleFileNotFound, call[1]);
  if (search == ModuleFileSearch::NotFoundQuietly) return kNoSuchLibrary;
  libraries.emplace_back(name);
  return {};
}

ScriptValue bi_CloseXLib(ScriptCall& call) {
  auto& libraries = modulesOf(call.vm).openLibraries;
  if (call.count() == 0) {
    libraries.clear();
    return {};
  }
  const auto library = findLibrary(call.vm, call.text(1));
  if (library == libraries.end()) return kNoSuchLibrary;
  libraries.erase(library);
  return {};
}

ScriptValue bi_ShowXLib(ScriptCall& call) {
  // A copy, so that the loops stay valid should tracing lead to a change of the lists.
  const ModuleLibraries shown = modulesOf(call.vm);
  zvq_TraceOut(&call.vm, res_GetString(kModuleListHeading));
  for (const ScriptValue& module : shown.modules) {
    // Tested for each line: holding the mouse button down skips lines, and releasing it lets the
    // rest appear.
    if (!ui_IsMouseDown()) zvq_TraceOut(&call.vm, "--   Plix: %p\n", nameOf(module));
  }
  for (const std::string& library : shown.openLibraries) {
    if (!ui_IsMouseDown()) zvq_TraceOut(&call.vm, "-- \"%p\"\n", library);
  }
  return {};
}

}  // namespace ruvi
