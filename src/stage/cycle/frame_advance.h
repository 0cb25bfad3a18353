// Moving a stage from frame to frame. None of it acts on a context that is not playable.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

int stage_GetCurrentFrame(const StageContext& stage);
int stage_GetFrameCount(const StageContext& stage);
// Where the next advance goes; 0 when the score ends there.
int stage_NextFrameNumber(const StageContext& stage);
inline void stage_SetPendingFrame(StageContext& stage, int frame) { stage.pendingFrame = frame; }

// Finishes the cycle, then goes to the pending frame or the next one. Answers whether it got there.
bool stage_AdvanceFrame(StageContext& stage);
// False when a score that does not loop stays on its last frame.
bool stage_NextFrame(StageContext& stage);
// Both answer the current frame afterwards. The first also advances film loops and movie sprites.
int stage_GoToFrame(StageContext& stage, int frame);
int stage_GoToFrameNumber(StageContext& stage, int frame);
// `flags` are StageUpdateFlags.
bool stage_RestartAt(StageContext& stage, uint32_t flags, int frame);

// Answers whether the new current frame lies within the score.
bool stage_StepScore(StageContext& stage);
void stage_RewindScore(StageContext& stage);
// Applies the current frame: its effect channels, then its sprites.
void stage_EnterFrame(StageContext& stage, bool withSounds);
void stage_AdvanceNested(StageContext& stage);

void stage_SetPaused(StageContext& stage, bool on);
void stage_SetLoop(StageContext& stage, bool on);
inline void stage_SetSpeed(StageContext& stage, uint16_t factor) { stage.speed = factor != 0 ? factor : kNormalSpeed; }
inline uint16_t stage_GetSpeed(const StageContext& stage) { return stage.speed; }

}  // namespace ruvi
