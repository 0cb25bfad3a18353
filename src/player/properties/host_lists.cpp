/*
 * Builds script lists that describe the screens, the environment, the modules the player has, the
 * modules the movie needs, and the selections of an editing host. Every call makes a new list from
 * the present state, so changing a returned list does not change the player. Selections travel
 * both ways through optional callbacks of the engine: listOfRanges turns number arrays into nested
 * lists, and rangesOfList checks and converts them back. The key under which a module's file name
 * appears depends on the movie's script execution style.
 */
#include "player/properties/host_lists.h"

#include "interfaces/module/script_object.h"
#include "movie/modules/hosting.h"
#include "movie/security/package.h"
#include "platform/system/system_info.h"
#include "platform/window/display.h"
#include "player/properties/global_properties.h"
#include "registry/keys.h"
#include "registry/registry.h"
#include "script/collections/list.h"
#include "script/collections/prop_list.h"
#include "script/modules/message_table.h"
#include "script/values/class_support.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

// Void stands for a text that the engine could not supply; environmentList relies on this to leave
// out the run mode.
ScriptValue environmentText(const MovieScriptEnv& env, EnvironmentString which) {
  std::string text;
  return failed(shell_GetEnvironmentString(*env.runtime->engine, which, text)) ? kVoid : text;
}

// In the current style the file name moves to a key of its own, which frees `name` for the class
// symbol that vm_ModuleList adds under the same condition.
Symbol fileNameKey(VmContext& vm) { return hasCurrentExecutionStyle(vm) ? sym::fileName : sym::name; }

// The symbol of the module's first class of that kind: nothing when it has none, kNoSymbol for one without a symbol.
// This player hosts no tools.
std::optional<Symbol> classNameIn(VmContext& vm, const ModuleRow& module, ModuleKind kind) {
  const PlixClassTable& table = reg_GetPlixClassTable(*envOf(vm)->runtime->player);
  for (const PlixClass& row : table.classes()) {
    // A class in this table counts as either a transition or media, never both. No row matches
    // Scripting or Tool, so those searches fall through the loop.
    const ModuleKind own = reg_IsTransitionClass(table, row.key) ? ModuleKind::Transition : ModuleKind::Media;
    if (row.registration.module == &module && (kind == own || kind == ModuleKind::Any)) return row.key;
  }
  // Script classes are kept in the registry cache and not in the class table, so only Any and
  // Scripting go on to it.
  if (kind != ModuleKind::Any && kind != ModuleKind::Scripting) return std::nullopt;
  for (const RegEntry& entry : reg_GetRegCache()->entriesFor(IZunMmXScript::kId)) {
    if (entry.module != &module) continue;
    const std::string name = plix_ParseMsgTable(entry.dict->getOr(key::kMsgTable, std::string())).name;
    // An unnamed script class still proves that the module is of this kind, so it answers
    // kNoSymbol. Answering nothing would drop the module from a Scripting list.
    return name.empty() ? kNoSymbol : sym_NameStoreFind(name);
  }
  return std::nullopt;
}

ScriptValue describeRequiredModule(VmContext& vm, const PlixList& list, size_t index) {
  const auto item = [&](int32_t property, PlixItemKind kind = PlixItemKind::Any) {
    PlixValue value;
    list.GetPlixEntryProp(index, property, kind, value);
    return value;
  };
  // A hidden entry gives an empty property list instead of being skipped, so positions in the
  // script's list still match those in the movie's plixList.
  if (list.entries[index].has(kPlixHidden)) return val_NewPropList(vm);
  std::vector<PropPair> pairs = {{fileNameKey(vm), item(kPlixFileName).text}};
  std::vector<ScriptValue> files;
  for (int file = 0;
       list.entries[index].has(kPlixHasPackage) && file < item(kPlixFileCount, PlixItemKind::Primary).number; ++file) {
    // Each package file takes two property numbers in a row, its name and then its version. The
    // file with index 2 uses the first number plus 4 and plus 5.
    const int32_t first = kPlixFirstPackageFile + 2 * file;
    std::string version = item(first + 1).text;
    pkg_TrimVersionText(version);
    files.push_back(val_NewPropList(vm, {{sym::fileName, item(first).text}, {sym::version, version}}));
  }
  // The package address and files appear together or not at all: a package that lists no files
  // adds neither key.
  if (!files.empty()) {
    pairs.push_back({sym_NameStoreFind("packageUrl"), item(kPlixPackageUrl).text});
    pairs.push_back({sym_NameStoreFind("packageFiles"), val_NewList(vm, std::move(files))});
  }
  return val_NewPropList(vm, std::move(pairs));
}

template <size_t size>
ScriptValue listOfRanges(VmContext& vm, const std::vector<std::array<int32_t, size>>& ranges) {
  std::vector<ScriptValue> lists;
  for (const auto& range : ranges) lists.push_back(val_NewList(vm, {range.begin(), range.end()}));
  return val_NewList(vm, std::move(lists));
}

// Elements that are no ranges are left out.
template <size_t size>
std::vector<std::array<int32_t, size>> rangesOfList(const ScriptValue& value) {
  std::vector<std::array<int32_t, size>> ranges;
  const ListObject* list = val_AsList(value);
  // A value that is no list is treated as an empty one, so the setters then hand the host an empty
  // selection.
  for (const ScriptValue& element : list ? std::span(list->elements) : std::span<const ScriptValue>()) {
    const ListObject* range = val_AsList(element);
    // Length and element types are both checked before anything is added, so no range is half
    // filled. For size 2, [[1, 5], [7], [8, "a"]] keeps only 1 to 5.
    if (!range || range->elements.size() != size) continue;
    if (!std::ranges::all_of(range->elements, &ScriptValue::isInteger)) continue;
    std::ranges::transform(range->elements, ranges.emplace_back().begin(), &ScriptValue::integer);
  }
  return ranges;
}

}  // namespace

ScriptValue vm_DesktopRectList(VmContext& vm) {
  std::vector<ScriptValue> rects;
  // Screens are numbered from 0 without gaps; the first index that has no information ends the
  // list.
  for (int index = 0; const auto screen = ui_GetScreenInfo(index); ++index) {
    rects.push_back(val_NewRect(vm, ScriptRect::from(screen->rect)));
  }
  return val_NewList(vm, std::move(rects));
}

ScriptValue environmentList(MovieScriptEnv& env) {
  using enum EnvironmentString;
  std::vector<PropPair> pairs = {
      {sym::platform, shell_GetSystemName()},
      {sym::runMode, environmentText(env, EnvironmentString::RunMode)},
      {sym::colorDepth, scr_GetMovieProp(env.vm(), GlobalPropCode::ColorDepth)},
      {sym::internetConnected, sym::unknown},
      {sym::uiLanguage, environmentText(env, EngineLanguage)},
      {sym::osLanguage, environmentText(env, SystemLanguage)},
      {sym::productBuildVersion, environmentText(env, Build)},
      {sym::productVersion, environmentText(env, Version)},
      {sym::osVersion, sys_PlatformString()},
      {sym::deviceModel, sys_DeviceModel()},
  };
  // Only the run mode disappears when it is void. The other keys stay in the list even with a void
  // value, so scripts can count on finding them.
  std::erase_if(pairs, [](const PropPair& pair) { return pair.key.identical(sym::runMode) && pair.value.isVoid(); });
  return val_NewPropList(env.vm(), std::move(pairs));
}

ScriptValue vm_ModuleList(VmContext& vm, ModuleKind kind) {
  std::vector<ScriptValue> modules;
  const Registry* registry = reg_GetRegistry();
  // Without a registry or a script environment the list is empty. classNameIn uses the environment
  // unchecked, so this test must come first.
  if (!registry || !envOf(vm)) return val_NewList(vm);
  for (const ModuleRow* module : registry->modules()) {
    const std::optional<Symbol> name = classNameIn(vm, *module, kind);
    // When one kind is asked for, modules without such a class are passed over. With Any they are
    // still listed, by file name and version only.
    if (!name && kind != ModuleKind::Any) continue;
    std::vector<PropPair> pairs = {{fileNameKey(vm), module->name}};
    if (hasCurrentExecutionStyle(vm) && name && name != kNoSymbol) pairs.push_back({sym::name, *name});
    pairs.push_back({sym::version, module->version});
    modules.push_back(val_NewPropList(vm, std::move(pairs)));
  }
  return val_NewList(vm, std::move(modules));
}

// Gives one element for each entry of plixList, in its order, hidden ones included.
ScriptValue vm_MovieModuleList(MovieScriptEnv& env) {
  std::vector<ScriptValue> modules;
  for (size_t index = 0; index < env.movie->plixList.entries.size(); ++index) {
    modules.push_back(describeRequiredModule(env.vm(), env.movie->plixList, index));
  }
  return val_NewList(env.vm(), std::move(modules));
}

ScriptValue vm_GetScoreSelection(MovieScriptEnv& env) {
  const auto& host = env.runtime->engine->callbacks.getScoreSelection;
  return host ? listOfRanges(env.vm(), host(*env.movieContext)) : val_NewList(env.vm());
}

void vm_SetScoreSelection(MovieScriptEnv& env, const ScriptValue& ranges) {
  if (const auto& host = env.runtime->engine->callbacks.setScoreSelection) {
    // A score range has four numbers and a cast range two; elements of any other length never
    // reach the host.
    host(*env.movieContext, rangesOfList<4>(ranges));
  }
}

ScriptValue vm_GetCastSelection(MovieScriptEnv& env, int castLib) {
  // A host without this callback is no error: reads give an empty list, and writes in
  // vm_SetCastSelection are ignored.
  const auto& host = env.runtime->engine->callbacks.getCastSelection;
  return host ? listOfRanges(env.vm(), host(*env.movieContext, castLib)) : val_NewList(env.vm());
}

void vm_SetCastSelection(MovieScriptEnv& env, int castLib, const ScriptValue& ranges) {
  if (const auto& host = env.runtime->engine->callbacks.setCastSelection) {
    host(*env.movieContext, castLib, rangesOfList<2>(ranges));
  }
}

}  // namespace ruvi
