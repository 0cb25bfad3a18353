// The effect channels as scripts reach them: puppeted for the running movie, or edited for a recording.
// Nothing here acts on a stage that is not playable.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

void scr_PuppetTempo(StageContext& stage, int framesPerSecond);
// Code 0 does nothing.
void scr_PuppetTransition(StageContext& stage, int code, int quarterSeconds, int chunkSize, bool changingArea);
bool puppetTransitionMember(StageContext& stage, PlayerMemberRef transition);
// For these two, member 0 gives the channel back to the score.
void scr_PuppetPalette(StageContext& stage, PlayerMemberRef palette, int rate, int frames);
void puppetScoreSound(StageContext& stage, PlayerMemberRef sound);

// Every channel but the tempo's holds a member. That of the palette channel reads as the palette in effect.
PlayerMemberRef plr_GetEffectChannel(StageContext& stage, EffectChannel channel);
bool plr_EditEffectChannel(StageContext& stage, EffectChannel channel, PlayerMemberRef member);
int frameTempo(const StageContext& stage);
// The tempo that the current frame's tempo channel sets, 0 where it sets none (empty, or a wait).
int frameTempoChannel(const StageContext& stage);
bool editFrameTempo(StageContext& stage, int framesPerSecond);

}  // namespace ruvi
