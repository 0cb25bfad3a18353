// Steering the playhead: go, play, pause, delay, and stopping the player.
#include <limits>

#include "player/bridge/system_services.h"
#include "player/commands/builtin_tables.h"
#include "player/commands/play_stack.h"
#include "player/facade/frame_labels.h"
#include "player/facade/go_to.h"
#include "player/facade/script_paths.h"
#include "player/properties/global_properties.h"
#include "player/score/timing_commands.h"
#include "player/windows/window_list.h"

namespace ruvi {
namespace {

// The movie of `go target, movie`. Test `call.failed()` afterwards.
std::optional<std::string> plr_ReadGoArgs(ScriptCall& call) {
  if (!call.has(1)) call.fail(ScriptError::WrongArgumentCount);
  return call.has(2) ? std::optional<std::string>(call.text(2)) : std::nullopt;
}

ScriptValue go(ScriptCall& call) {
  const auto movie = plr_ReadGoArgs(call);
  if (call.failed()) return {};
  // A handler that `play done` resumed still belongs to the movie that it would have returned to.
  const PendingRequest pending = std::exchange(call.vm.pendingRequest, {});
  play_GoToValue(call.vm, call[1], movie ? movie : pending.movie);
  return {};
}

ScriptValue goToMarker(ScriptCall& call) {
  plr_GoToFrame(call.vm, {.frame = plr_FrameOfMarker(call.vm, call.subcode)});
  return {};
}

ScriptValue play(MovieScriptEnv& env, ScriptCall& call) {
  VmContext& vm = call.vm;
  const bool onStage = win_IsStageMovieWindow(vm);
  // With no return point left, the done form leaves the script and the playhead as they are.
  if (call.count() == 0) {
    if (onStage) play_DoneIfAny(vm, false);
    return {};
  }
  const auto movie = plr_ReadGoArgs(call);
  const bool mayMove = mayMovePlayhead(env);
  // prepareMovie, beginSprite and endSprite run as the movie opens or a frame is entered, which cannot wait for them:
  // their play goes as the next step begins, as their go does, and their handler goes on meanwhile.
  const bool waits = !mayMove && env.inSystemEvent && env.player->state != PlayState::Stopped && !env.leavingMovie;
  if (call.failed() || !(mayMove || waits)) return {};
  const bool returns = onStage && vm.tells.empty();
  const PendingRequest pending = vm.pendingRequest;
  const uint32_t arrivals = env.arrivals;
  if (returns) play_Push(vm, movie.has_value(), !waits);
  play_GoToValue(vm, call[1], movie);
  if (call.failed() && returns) dropReturnPoint(vm);
  if (MovieScriptEnv::DeferredGo* go = env.deferredGo(); !call.failed() && returns && waits && go) go->returns = true;
  // A movie that is not there, or that the alertHook or a failed save on leaving keeps away, is not gone to: the
  // handler goes on, as after such a go, with nothing to come back to.
  const bool nowhere = movie && env.movie->scriptEnv == &env && env.arrivals == arrivals && !env.deferredGo();
  if (!call.failed() && returns && nowhere) withdrawReturnPoint(vm, pending);
  if (!call.failed() && !returns) vm.runState = RunState::Stop;
  return {};
}

ScriptValue stopPlayer(MovieScriptEnv& env, ScriptCall& call) {
  const auto code = static_cast<StopCode>(call.subcode);
  if (code > StopCode::Quit && !checkUnrestricted(call.vm, call.message)) return {};
  vm_Stop(env, code);
  call.vm.runState = RunState::Stop;
  return {};
}

ScriptValue delay(MovieScriptEnv& env, ScriptCall& call) {
  const int32_t ticks = int32Argument(call, 1, std::numeric_limits<int32_t>::max());
  if (!call.failed()) scr_Delay(env, ticks);
  return {};
}

template <GlobalPropCode Code, int Value>
ScriptValue setSetting(ScriptCall& call) {
  scr_SetMovieProp(call.vm, Code, Value);
  return {};
}

constexpr BuiltinRecord stopRow(Symbol name, StopCode code) {
  return {name, inMovie<stopPlayer>, "-", static_cast<int32_t>(code)};
}

constexpr BuiltinRecord kBuiltins[] = {
    {sym::go, go, "-"},
    {sym::goLoop, goToMarker, "-", 0},
    {sym::goNext, goToMarker, "-", 1},
    {sym::goPrevious, goToMarker, "-", -1},
    {sym::play, inMovie<play>, "-"},
    {sym::pause, setSetting<GlobalPropCode::PauseState, 1>, "-"},
    {sym::continue_, setSetting<GlobalPropCode::PauseState, 0>, "-0"},
    {sym::stopEvent, setSetting<GlobalPropCode::StopEvent, 1>, "-"},
    {sym::dontPassEvent, setSetting<GlobalPropCode::StopEvent, 1>, "-"},
    {sym::delay, inMovie<delay>, "-"},
    {sym::startTimer, actOnMovie<scr_StartTimer>, "-"},
    {sym::updateStage, actOnMovie<scr_UpdateStage>, "-"},
    stopRow(sym::halt, StopCode::Halt),
    stopRow(sym::quit, StopCode::Quit),
    stopRow(sym::restart, StopCode::Restart),
    stopRow(sym::shutDown, StopCode::ShutDown),
};

}  // namespace

BuiltinTable playbackBuiltins() { return kBuiltins; }

}  // namespace ruvi
