// The entry points that step, halt and steer a stage. Where the stage is given, it may be a nested one.
// Unless said otherwise they do nothing, and answer false or 0, for a stage that is not ready.
#pragma once

#include "movie/records/movie_context.h"
#include "stage/cycle/frame_cycle.h"
#include "stage/stage_context.h"

namespace ruvi {

class Window;

// The two halves of a frame. Each answers whether it must be called again; `wait` gets the milliseconds until then.
bool plr_StepStage(MovieContext& context, int budget, uint32_t* wait);
bool plr_ContinueStep(MovieContext& context, uint32_t* wait);
bool plr_AdvanceFrame(StageContext& stage);
void plr_EnterFrameNow(StageContext& stage);
bool plr_JumpToFrame(StageContext& stage, int frame);
// `flags` are StageUpdateFlags.
bool plr_RestartStage(MovieContext& context, uint32_t flags, int frame);
bool plr_UpdateStage(MovieContext& context, uint32_t flags);

bool plr_SetHalted(MovieContext& context, bool halt);
// The host's window hears of playing and stopping only under start-up option kStartReportPlayState. Stopping also
// shows the colours that the stage installed and had not yet shown.
void plr_NotifyPlayState(MovieContext& context);
void plr_NotifyStopState(MovieContext& context);
bool plr_IsBusyCursorShown(const MovieContext& context);
bool plr_IsHalted(const MovieContext& context);
// While it is set, the windows' movies go on playing when the stage's is halted. Nothing sets it yet.
bool plr_GetHaltedStepFlag(PlayerRecord& player);
bool plr_IsNotStarted(const MovieContext& context);

// In 8.8 fixed point; 0 is normal speed.
void plr_SetTempoScale(MovieContext& context, uint16_t scale);
void plr_SetSoundDisabled(StageContext& stage, bool off);
bool plr_GetSoundDisabled(const MovieRecord& movie);
void plr_SetCenterStage(MovieRecord& movie, bool on);
void plr_SetUpdateLock(MovieRecord& movie, bool locked);
void plr_SetStageColor(MovieRecord& movie, ColorRecord color);
// The destination is in points.
void plr_SetStageScaleRects(MovieContext& context, const GfxRect& source, const GfxRect& destination);
GfxRect plr_GetStageDrawRect(MovieContext& context);
void plr_AttachStageView(MovieContext& context, Window* window);
Window* plr_GetStageView(const MovieContext& context);

}  // namespace ruvi
