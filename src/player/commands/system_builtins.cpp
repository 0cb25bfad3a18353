// The application and the machine: alerts, menus, documents, files, character sets and the host's parameters.
#include <algorithm>

#include "platform/text/encoding.h"
#include "platform/text/text.h"
#include "player/bridge/alerts.h"
#include "player/bridge/system_services.h"
#include "player/commands/builtin_tables.h"
#include "player/facade/script_paths.h"
#include "player/members/member_lookup.h"
#include "player/menus/user_menus.h"
#include "player/properties/global_properties.h"
#include "script/builtins/script_file.h"
#include "script/collections/list.h"
#include "stage/cycle/frame_advance.h"
#include "stage/view/printing.h"

namespace ruvi {
namespace {

// An argument that cannot be read as text raises its error without showing an empty alert first.
ScriptValue alert(MovieScriptEnv& env, ScriptCall& call) {
  const std::string_view message = call.text(1);
  if (!call.failed()) vm_Alert(env, message);
  return {};
}

// No argument, or the integer 0, skips the member checks and passes a default reference on.
// Anything else must resolve to a member that is a field or a button; the two ways to miss that
// give different errors.
ScriptValue installMenu(MovieScriptEnv& env, ScriptCall& call) {
  MovieMemberRef field;
  if (call.has(1) && !call[1].identical(0)) {
    if (!val_MemberRefOrError(call.vm, call[1], field)) return {};
    if (!isFieldOrButton(plr_MemberType(call.vm, field))) return call.fail(ScriptError::MenuFieldExpected, call[1]);
  }
  return menu_InstallFromField(env, field) ? ScriptValue() : call.fail(ScriptError::BadMemberNumber, call[1]);
}

// `open document`, or `open document with application`.
ScriptValue open(MovieScriptEnv& env, ScriptCall& call) {
  // The restriction is tested before the arguments, so a refused call reports the refusal and not
  // a fault in its arguments.
  if (!checkUnrestricted(call.vm, call.message)) return {};
  if (!call.has(1)) return call.fail(ScriptError::WrongArgumentCount);
  // The application is taken from the last argument, wherever that stands. With one argument,
  // `last` is the document itself, and it is then left unused in favour of an empty application.
  const std::string_view document = call.text(1), last = call.text(call.count());
  if (!call.failed()) vm_OpenDocument(env, document, call.has(2) ? plr_ResolveMoviePath(call.vm, last) : "");
  return {};
}

// From and to default to the current frame. The stage prints nothing on this platform, which has no print service.
ScriptValue printFrom(MovieScriptEnv& env, ScriptCall& call) {
  if (!checkUnrestricted(call.vm, call.message)) return {};
  const int frame = stage_GetCurrentFrame(env.stage());
  // Script integers have 64 bits, so they are clamped before the cast to int. On frame 7, no
  // arguments give 7 to 7 at scale 1, and a single 3 gives 3 to 7.
  const auto argument = [&](int position, int absent) {
    return static_cast<int>(std::clamp<int64_t>(call.integerOr(position, absent), INT32_MIN, INT32_MAX));
  };
  const int first = argument(1, frame), last = argument(2, frame), scale = argument(3, 1);
  if (!call.failed()) plr_PrintFrames(env.stage(), first, last, scale);
  return {};
}

// There is no media control interface and no listing of folders; the arguments are only checked.

ScriptValue mci(ScriptCall& call) {
  if (checkUnrestricted(call.vm, call.message)) call.text(1);
  return "";
}

// The empty answer ends a script's loop that counts up until no name comes back, at its first
// pass.
ScriptValue getNthFileNameInFolder(ScriptCall& call) {
  if (checkUnrestricted(call.vm, call.message)) call.text(1), call.integer(2);
  return "";
}

// Without an argument the window is minimized; 0 passes false to the host. The callback is
// optional, and a host without one makes this a command with no effect.
ScriptValue appMinimize(MovieScriptEnv& env, ScriptCall& call) {
  const bool minimized = call.integerOr(1, 1) != 0;
  if (const auto& minimize = env.runtime->engine->callbacks.minimize; minimize && !call.failed()) minimize(minimized);
  return {};
}

// This is registered without inMovie, so it has to look for the environment itself, and tests it
// first because the later conditions reach through it. File access needs a movie, no web safe mode
// and the author run mode, all three together.
ScriptValue file(ScriptCall& call) {
  const MovieScriptEnv* env = envOf(call.vm);
  const bool allowed = env && !plr_IsWebSafeMode(call.vm) && shell_GetRunMode(*env->runtime->engine) == RunMode::Author;
  return allowed ? sfile_New(call) : call.fail(ScriptError::ModuleCallRefused, sym::file);
}

// The names come from the player's own table of character sets, not from a query of the machine's
// fonts.
ScriptValue getInstalledCharSets(ScriptCall& call) {
  std::vector<ScriptValue> names;
  for (const Charset& charset : txt_CharsetTable()) names.emplace_back(charset.name);
  return val_NewList(call.vm, std::move(names));
}

// A value that is not a string answers void, which a script can tell from the false for an unknown
// name.
ScriptValue isCharSetInstalled(ScriptCall& call) {
  return call[1].isString() ? ScriptValue(txt_LookupCharset(call[1].text()).has_value()) : kVoid;
}

// The host is asked again at every call and nothing is cached, so a count and a later lookup agree
// only while the host's answers do. No callback means no parameters.
std::vector<ExternalParameter> externalParameters(MovieScriptEnv& env) {
  const auto& ask = env.runtime->engine->callbacks.externalParameters;
  return ask ? ask() : std::vector<ExternalParameter>();
}

ScriptValue plr_ExternalParamCount(MovieScriptEnv& env, ScriptCall&) { return externalParameters(env).size(); }

// Half chooses whether the name or the value is answered. With parameters "src" and "sw1", both 2
// and "SW1" find the second. Of two parameters with the same name, the first wins.
template <std::string ExternalParameter::*Half>
ScriptValue plr_FindExternalParam(MovieScriptEnv& env, ScriptCall& call) {
  int64_t number = 0;
  for (const ExternalParameter& parameter : externalParameters(env)) {
    // The increment stands on the left of the `||` so that it runs for each parameter; after it,
    // the positions would stay at 0 whenever the left test decided.
    if (call[1].identical(++number) || (call[1].isString() && txt_EqualNoCase(call[1].text(), parameter.name))) {
      return parameter.*Half;
    }
  }
  return kVoid;
}

// One function serves all the setting rows: the property code stored in the row by settingRow
// arrives as the call's subcode. Another read-only property therefore needs a row, not a function.
ScriptValue setting(ScriptCall& call) { return scr_GetMovieProp(call.vm, static_cast<GlobalPropCode>(call.subcode)); }

constexpr BuiltinRecord settingRow(Symbol name, GlobalPropCode code) {
  return {name, setting, "d0", static_cast<int32_t>(code)};
}

// Fixed answers for functions that must exist for scripts but have nothing to report here.
ScriptValue emptyText(ScriptCall&) { return ""; }
ScriptValue zero(ScriptCall&) { return 0; }

constexpr BuiltinRecord kBuiltins[] = {
    {sym::alert, inMovie<alert>, "-"},
    {sym::installMenu, inMovie<installMenu>, "-"},
    {sym::open, inMovie<open>, "-"},
    {sym::appMinimize, inMovie<appMinimize>, "-"},
    {sym::file, file, "*"},
    {sym::printFrom, inMovie<printFrom>, "-"},
    {sym::mci, mci, "-"},
    {sym::getNthFileNameInFolder, getNthFileNameInFolder, "x2"},
    {sym::openResFile, doNothing, "-"},
    {sym::closeResFile, doNothing, "-"},
    {sym::xFactoryList, emptyText, "x1"},
    {sym::machineType, zero, "d0"},

    {sym::getInstalledCharSets, getInstalledCharSets, "x0"},
    {sym::getSystemCharSet, emptyText, "x0"},
    {sym::isCharSetInstalled, isCharSetInstalled, "x1"},

    {sym::externalParamCount, inMovie<plr_ExternalParamCount>, "d0"},
    {sym::externalParamName, inMovie<plr_FindExternalParam<&ExternalParameter::name>>, "x1"},
    {sym::externalParamValue, inMovie<plr_FindExternalParam<&ExternalParameter::value>>, "x1"},

    settingRow(sym::colorQD, GlobalPropCode::ColorQd),
    settingRow(sym::doubleClick, GlobalPropCode::DoubleClick),
    settingRow(sym::keyCode, GlobalPropCode::KeyCode),
    settingRow(sym::lastClick, GlobalPropCode::LastClick),
    settingRow(sym::lastEvent, GlobalPropCode::LastEvent),
    settingRow(sym::lastKey, GlobalPropCode::LastKey),
    settingRow(sym::lastRoll, GlobalPropCode::LastRoll),
    settingRow(sym::multisound, GlobalPropCode::MultiSound),
    settingRow(sym::pauseState, GlobalPropCode::PauseState),
    settingRow(sym::quickTimePresent, GlobalPropCode::MediaComponentPresent),
    settingRow(sym::videoForWindowsPresent, GlobalPropCode::VideoForWindowsPresent),
};

}  // namespace

BuiltinTable systemBuiltins() { return kBuiltins; }

}  // namespace ruvi
