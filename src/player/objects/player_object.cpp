// The properties of `_player`.
#include "movie/records/player_record.h"
#include "platform/files/path_search.h"
#include "platform/window/display.h"
#include "player/facade/script_paths.h"
#include "player/objects/property_rows.h"
#include "player/objects/top_level_properties.h"
#include "player/properties/host_lists.h"
#include "player/windows/movie_windows.h"
#include "player/windows/window_list.h"
#include "script/builtins/language_builtins.h"
#include "script/collections/list.h"
#include "script/modules/plix_modules.h"
#include "script/trace/trace.h"

namespace ruvi {
namespace {

using enum GlobalPropCode;

// A tick is a sixtieth of a second, about 16.67 milliseconds, rounded here to a whole number.
constexpr uint32_t kMillisecondsPerTick = 17;

// The delimiter is kept by the language's own property handler, so both accessors pass through
// bi_VmProperty, with the flag telling a read from a write.
ScriptValue getItemDelimiter(VmContext& vm, MovieScriptEnv&) {
  ScriptValue value;
  bi_VmProperty(vm, false, sym::itemDelimiter, value);
  return value;
}

void setItemDelimiter(VmContext& vm, MovieScriptEnv&, const ScriptValue& value) {
  // bi_VmProperty takes its value by a reference that it can write to, so it is given a copy of
  // the constant argument.
  ScriptValue written = value;
  bi_VmProperty(vm, true, sym::itemDelimiter, written);
}

// When the restriction check fails, the answer is an empty ScriptValue and the paths are not
// fetched.
ScriptValue getSearchPaths(VmContext& vm, MovieScriptEnv&) {
  return checkUnrestricted(vm, sym::searchPath) ? plr_GetSearchPaths(vm) : ScriptValue();
}

void setSearchPaths(VmContext& vm, MovieScriptEnv&, const ScriptValue& value) {
  // The restriction is tested before the type, so a restricted script is not told whether its
  // value would have been a proper list.
  if (!checkUnrestricted(vm, sym::searchPath)) return;
  if (!val_IsPlainList(value)) return zvq_SetError(vm, ScriptError::ListExpected, value);
  plr_SetSearchPaths(vm, value);
}

// False can mean two things here: the current folder is skipped, or the check failed and the mode
// was not consulted.
ScriptValue getSearchCurrentFolder(VmContext& vm, MovieScriptEnv&) {
  return checkUnrestricted(vm, sym::searchCurrentFolder) && path_GetMode() == PathMode::SearchCurrentFolder;
}

void setSearchCurrentFolder(VmContext& vm, MovieScriptEnv&, const ScriptValue& value) {
  // The value is converted only if the check passes, so a refused write adds no conversion error
  // and leaves the mode alone.
  const auto on = checkUnrestricted(vm, sym::searchCurrentFolder) ? val_ToIntegerOrError(vm, value) : std::nullopt;
  if (on) path_SetMode(*on ? PathMode::SearchCurrentFolder : PathMode::SkipCurrentFolder);
}

void scr_SetAlertHook(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  // Any object can serve as the hook, and 0 is accepted besides. Other values report
  // ObjectExpected and keep the former hook.
  if (!value.isObject() && !value.identical(0)) return zvq_SetError(vm, ScriptError::ObjectExpected, value);
  env.runtime->alertHook = value.object();
}

// The player keeps milliseconds and scripts see ticks. The division drops the remainder: an
// interval of 100 ms reads as 5 ticks, and writing those 5 back stores 85 ms. A count written by a
// script does read back unchanged, as 10 ticks are stored as 170 ms and 170 / 17 is 10.
uint32_t scr_GetNetThrottleTicks(MovieScriptEnv& env) {
  return env.runtime->player->netIdleInterval / kMillisecondsPerTick;
}

void scr_SetNetThrottleTicks(MovieScriptEnv& env, uint32_t ticks) {
  env.runtime->player->netIdleInterval = ticks * kMillisecondsPerTick;
}

void setInlineIme(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  // The type itself is tested and nothing is converted, so a string that holds a number is refused
  // here, where the rows built on writeInteger leave that to the conversion.
  if (!value.isInteger()) return zvq_SetError(vm, ScriptError::WrongType, value);
  env.runtime->inlineImeEnabled = value.isTruthy();
}

// An empty `on` only asks for the state, while a value is a request to change it. Without a host
// callback the answer is false and a request has no effect.
bool debugPlayback(MovieScriptEnv& env, std::optional<bool> on) {
  const auto& host = env.runtime->engine->callbacks.debugPlayback;
  return host && host(on);
}

void setTraceScript(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  const auto on = val_ToIntegerOrError(vm, value);
  if (!on) return;
  // The script that writes the property may run in another interpreter than the movie's own, so
  // both are switched; if they are the same one, it is just set twice. The windows follow below,
  // which makes this wider than the movie's property of the same name.
  for (VmContext* traced : {&vm, &env.vm()}) zvq_SetDebugMode(*traced, *on != 0);
  win_SetDebugModeAll(env, *on != 0);
}

template <EnvironmentString which>
ScriptValue environmentString(VmContext&, MovieScriptEnv& env) {
  // The text starts out empty, so that is what a script gets if the engine writes nothing into it.
  std::string text;
  shell_GetEnvironmentString(*env.runtime->engine, which, text);
  return text;
}

template <ModuleKind kind>
ScriptValue moduleList(VmContext& vm, MovieScriptEnv&) {
  return vm_ModuleList(vm, kind);
}

// searchPath, searchPaths and searchPathList are one setting under three names and must keep the
// same accessors. inlineImeEnabled takes its getter from runtimeRow but has its own setter,
// because the stored row would convert the value instead of demanding an integer.
constexpr EnvRow kProperties[] = {
    {sym::itemDelimiter, &getItemDelimiter, &setItemDelimiter},
    settingRow<SwitchColorDepth>(sym::switchColorDepth),
    settingRow<LastClick>(sym::lastClick),
    settingRow<LastKey>(sym::lastKey),
    settingRow<LastRoll>(sym::lastRoll),
    settingRow<LastEvent>(sym::lastEvent),
    {sym::windowList, &read<windowList>,
     [](VmContext& vm, MovieScriptEnv&, const ScriptValue& list) { setWindowList(vm, list); }},
    {sym::searchPaths, &getSearchPaths, &setSearchPaths},
    {sym::searchPath, &getSearchPaths, &setSearchPaths},
    {sym::searchPathList, &getSearchPaths, &setSearchPaths},
    {sym::searchCurrentFolder, &getSearchCurrentFolder, &setSearchCurrentFolder},
    {sym::plixs, [](VmContext& vm, MovieScriptEnv&) { return val_NewList(vm, plixModules(vm)); }},
    runtimeRow<&ScriptRuntime::digitalVideoTimeScale>(sym::digitalVideoTimeScale),
    {sym::activeWindow, &read<activeWindowObject>},
    {sym::frontWindow, &read<frontWindowObject>},
    runtimeRow<&ScriptRuntime::emulateMultibuttonMouse>(sym::emulateMultibuttonMouse),
    {sym::runMode, &environmentString<EnvironmentString::RunMode>},
    {sym::productName, &environmentString<EnvironmentString::ProductName>},
    {sym::productVersion, &environmentString<EnvironmentString::Version>},
    builtinRow<sym::externalParamCount>(),
    {sym::alertHook, [](VmContext&, MovieScriptEnv& env) { return env.runtime->alertHook; }, &scr_SetAlertHook},
    {sym::currentSpriteNum, &read<&MovieScriptEnv::currentChannel>},
    {sym::applicationPath, &read<plr_GetApplicationPath>},
    {sym::applicationName, &read<plr_GetApplicationName>},
    {sym::netPresent, &readSetting<NetPresent>},
    settingRow<SafePlayer>(sym::safePlayer),
    {sym::netThrottleTicks, &read<scr_GetNetThrottleTicks>, &writeInteger<scr_SetNetThrottleTicks>},
    {sym::plixList, &moduleList<ModuleKind::Any>},
    {sym::scriptingPlixList, &moduleList<ModuleKind::Scripting>},
    {sym::mediaPlixList, &moduleList<ModuleKind::Media>},
    {sym::toolPlixList, &moduleList<ModuleKind::Tool>},
    {sym::transitionPlixList, &moduleList<ModuleKind::Transition>},
    {sym::inlineImeEnabled, runtimeRow<&ScriptRuntime::inlineImeEnabled>(sym::inlineImeEnabled).get, &setInlineIme},
    runtimeRow<&ScriptRuntime::disableImagingTransformation>(sym::disableImagingTransformation),
    {sym::debugPlaybackEnabled, [](VmContext&, MovieScriptEnv& env) -> ScriptValue { return debugPlayback(env, {}); },
     &writeInteger<[](MovieScriptEnv& env, bool on) { debugPlayback(env, on); }>},
    {sym::traceScript, &read<zvq_IsTraceOn>, &setTraceScript},
    {sym::screenScale, &read<ui_GetScreenScale>},
};

}  // namespace

bool obj_HandlePlayerProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  return accessProperty(kProperties, vm, isSet, name, value);
}

}  // namespace ruvi
