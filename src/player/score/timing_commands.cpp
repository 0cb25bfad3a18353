#include "player/score/timing_commands.h"

#include "movie/movie_change.h"
#include "movie/records/entry_scope.h"
#include "platform/base/clock.h"
#include "player/bridge/input_queue.h"
#include "player/bridge/system_services.h"
#include "player/playback/playback.h"
#include "stage/cycle/frame_advance.h"
#include "stage/cycle/frame_cycle.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

constexpr uint32_t kInputCheckPeriod = 100;  // milliseconds

// The frame's own events are being sent, or there is no frame yet.
bool forbidsDrawing(const MovieScriptEnv& env) {
  const ScriptRuntime& runtime = *env.runtime;
  return env.inSystemEvent || runtime.inPrepareFrame || runtime.inActorList || runtime.inPrepareMovie;
}

bool scr_IsInputEvent(const QueuedEvent& queued) {
  const EventType type = queued.record.type;
  const bool mousePress = type == EventType::TouchBegan && queued.record.touch == kMouseTouch;
  return type == EventType::MouseDown || type == EventType::DoubleClick || mousePress || evt_IsAbortKey(queued.record);
}

// Runs the frame's transition and palette effects to their end, unless input cuts them short.
void runEffects(MovieScriptEnv& env) {
  uint32_t lastCheck = time_Milliseconds();
  for (uint32_t wait = 0; plr_StepStage(*env.movieContext, kDefaultSliceBudget, &wait); wait = 0) {
    time_Wait(uint64_t{std::min(wait, kInputCheckPeriod)} * 1000);
    if (time_Milliseconds() - lastCheck < kInputCheckPeriod) continue;
    lastCheck = time_Milliseconds();
    if (std::ranges::any_of(env.runtime->queuedEvents, scr_IsInputEvent) || evt_YieldToShell(*env.runtime)) return;
  }
}

}  // namespace

void scr_Delay(MovieScriptEnv& env, int64_t ticks) {
  const int64_t now = vm_Ticks();
  const int frame = stage_GetCurrentFrame(env.stage());
  if (now < env.waitUntil || frame == env.delayFrame) return;
  env.waitUntil = now + std::clamp<int64_t>(ticks, 0, INT32_MAX);
  env.delayFrame = frame;
}

void scr_StartTimer(MovieScriptEnv& env) {
  ScriptRuntime& runtime = *env.runtime;
  env.movieStartTime = runtime.lastMouseDownTime = runtime.lastKeyTime = runtime.lastMouseTime = vm_Ticks();
}

void scr_UpdateStage(MovieScriptEnv& env) {
  const Ref<StageContext> stage(env.movie->stage);
  if (!stage || !stage->isPlayable() || forbidsDrawing(env)) return;
  const EntryScope scope(*stage);
  if (!stage_IsMovieReady(*stage)) {
    stage_Update(*stage, kUpdateEnterFrame | kUpdateRedraw);
    return;
  }
  // The modules step for the stage that this draws, and not again at the frame start that it may run.
  mov_NotifyMovieChange(stage.get(), MovieChange::FrameCycleStarted);
  stage->frameStepNoticed = true;
  plr_EnterFrameNow(*stage);
  // A movie that a sprite plays is shown by the window of the stage around it, which is drawn now; that stage's frame
  // goes on as it would, with its own effects.
  if (stage->parent) {
    plr_UpdateStage(*env.movieContext, kUpdateRedraw);
    return;
  }
  runEffects(env);
}

}  // namespace ruvi
