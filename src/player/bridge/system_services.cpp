/*
 * Answers what a running script asks of the player around it: the time, a stop, a document to
 * open, the state of the keys, and whether playback is restricted. The restricted flag sits in the
 * engine's data, so setting it from one movie holds for every environment of that runtime, and
 * nothing here clears it. Key polling, file names and class checks all consult it. The last
 * function runs a routine inside an entry for the script's stage, or for its VM when there is no
 * stage.
 */
#include "player/bridge/system_services.h"

#include "movie/file/movie_file.h"
#include "movie/movie_change.h"
#include "movie/records/entry_scope.h"
#include "platform/base/clock.h"
#include "platform/files/path_search.h"
#include "platform/input/input_state.h"
#include "platform/input/system_events.h"
#include "platform/system/launcher.h"
#include "player/bridge/input_queue.h"
#include "registry/registry.h"
#include "script/modules/upcalls.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

constexpr int kKeyCommand = 55;
constexpr int kKeyShift = 56;
constexpr int kKeyOption = 58;
constexpr int kKeyControl = 59;

bool isRestricted(const MovieScriptEnv& env) { return env.runtime->engineData->restricted; }

}  // namespace

int64_t vm_Ticks() { return time_Ticks(); }
int64_t plr_Ticks(VmContext&) { return vm_Ticks(); }
int32_t vm_Milliseconds(VmContext&) { return static_cast<int32_t>(time_Milliseconds()); }

// Only records the code and returns; a later call replaces an earlier code.
void vm_Stop(MovieScriptEnv& env, StopCode code) {
  env.player->stopCode = code;
  PlayerInstance* stagePlayer = env.runtime->engineData->mainPlayer;
  if (code != StopCode::Halt && stagePlayer) stagePlayer->stopCode = code;
}

// A located file is passed by its full path. One that is not found goes by its leaf name when an
// application is named, and otherwise exactly as the script wrote it.
bool vm_OpenDocument(MovieScriptEnv& env, std::string_view document, std::string_view application) {
  PathRef path = path_FromText(document);
  std::string name(document);
  if (mov_LocateFile(*env.movie, nullptr, path, FileKind::Any, {})) {
    name = path_ToString(path);
  } else if (!application.empty()) {
    name = path_GetLeafName(path);
  }
  env.mouseIsDown = false;
  return ui_LaunchApplication(std::string(application), name);
}

bool vm_CommandDown() { return ui_IsKeyDown(kKeyCommand); }
bool vm_OptionDown() { return ui_IsKeyDown(kKeyOption); }
bool vm_ShiftDown() { return ui_IsKeyDown(kKeyShift); }
bool vm_ControlDown() { return ui_IsKeyDown(kKeyControl); }

// The code is cut to eight bits, so 311 asks about the same key as 55.
bool vm_KeyPressedCode(MovieScriptEnv& env, int keyCode) {
  return evt_InputAllowed(env) && ui_IsKeyDown(static_cast<uint8_t>(keyCode));
}

// A script that polls in a loop gives the shell a turn with each call, without the throttle of
// vm_ShouldAbort, unless a turn is already under way.
std::string vm_KeyPressedText(MovieScriptEnv& env) {
  evt_YieldToShell(*env.runtime);
  env.runtime->lastEventTime = vm_Ticks();
  return "";
}

int vm_KeyCodeOfChar(std::string_view text) { return text.empty() ? 0 : ui_KeyCodeOfChar(text[0]); }

bool evt_InputAllowed(const MovieScriptEnv& env) { return !isRestricted(env) || env.windowActive; }

bool plr_IsWebSafeMode(VmContext& vm) { return envOf(vm) && isRestricted(*envOf(vm)); }

bool vm_SetSafePlayer(MovieScriptEnv& env, bool on) {
  if (on && !isRestricted(env)) {
    // The notice goes out while the flag is still off, and once only, since a second call finds it
    // on.
    mov_NotifyMovieChange(env.movie->stage, MovieChange::Restricted);
    env.runtime->engineData->restricted = true;
    path_SetMode(PathMode::Restricted);
  }
  return isRestricted(env);
}

std::string vm_SafeFileName(VmContext& vm, std::string_view name) {
  if (!plr_IsWebSafeMode(vm)) return std::string(name);
  const PathRef path = path_FromText(name);
  // envOf cannot be null here, because plr_IsWebSafeMode is false without an environment.
  const PathRef folder = path_GetFolder(envOf(vm)->movie->path);
  // Only a rooted path outside the movie's folder is cut to its leaf. With the folder /a/b,
  // /a/b/c/d.txt becomes c/d.txt and /x/d.txt becomes d.txt.
  return path.isUrl() || !path.rooted || path_IsWithin(path, folder) ? path_ToRelativeText(path, folder)
                                                                     : path_GetLeafName(path);
}

std::string plr_ResolveFileName(VmContext& vm, std::string_view name) { return vm_SafeFileName(vm, name); }

bool vm_IsClassAllowed(VmContext& vm, const ZunID& classId) {
  return !plr_IsWebSafeMode(vm) || reg_IsSafeForQuellarin(classId);
}

ZunResult ctx_RunInStageContext(VmContext& vm, FunctionRef<ZunResult()> routine) {
  if (vm.inStageEntry()) return routine();
  MovieScriptEnv* env = envOf(vm);
  StageContext* stage = env && env->movie->stage ? &env->stage() : nullptr;
  // Within an entry on the same behalf, as a running script's calls mostly are, a second one would change nothing.
  using Behalf = decltype(ContextFrame::object);
  const Behalf behalf = stage ? Behalf(stage) : Behalf(&vm);
  // The innermost entry is looked at only while the lock is held; otherwise a new scope is opened
  // below.
  const ContextFrame* innermost = lock_IsHeld() ? EntryScope::innermost() : nullptr;
  if (innermost && innermost->object == behalf) {
    vm.stageEntrySerial = lock_EntrySerial();
    vm.stageEntryLink = vm.link;
    return routine();
  }
  // The scope lasts until the routine has returned.
  const EntryScope scope = stage ? EntryScope(*stage) : EntryScope(vm);
  return routine();
}

}  // namespace ruvi
