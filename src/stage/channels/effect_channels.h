// The six channels above the sprites: reading them when a frame is entered, and writing them for scripts.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

constexpr int kFastestPaletteRate = 30;

// In a sound channel, these stand where a member number would. 0 stops the sound, or only ends its loop.
enum SoundCommand : int16_t { kSoundStop = -1, kSoundPause = -2, kSoundPlay = -3, kSoundLeaveAlone = -4 };

// Turns the current frame's effect channels into the settings that the frame cycle acts on.
void stage_ReadEffectChannels(StageContext& stage);
void stage_StartFrameSounds(StageContext& stage);
// For a frame that is entered again: it does not fade through a colour a second time.
void stage_DemoteFadeToChange(StageContext& stage);
void stage_UnpuppetAll(StageContext& stage);
// A puppeted transition or tempo acts for one frame only.
void stage_ConsumeOneShotPuppets(ScoreRecord& score);

void setEffectPuppet(ScoreRecord& score, EffectPuppet channel, bool on);
// With `restart`, also stops what the channel plays, so that the same sound can start over.
void setSound1Puppet(StageContext& stage, bool on, bool restart);

// These write into the current frame of a playable stage.
void frame_SetTransitionCode(StageContext& stage, int code, int quarterSeconds, int chunkSize, bool changingArea);
void frame_SetTransitionMember(StageContext& stage, PlayerMemberRef transition);
void frame_SetPalette(StageContext& stage, PlayerMemberRef palette, int rate, int frames);
void frame_SetPaletteDefault(StageContext& stage, PlayerMemberRef palette);
void frame_SetSound1(StageContext& stage, PlayerMemberRef sound);
void frame_SetSound2(StageContext& stage, PlayerMemberRef sound);
void frame_SetTempo(StageContext& stage, int framesPerSecond);
void frame_SetFrameScript(StageContext& stage, PlayerMemberRef script);

}  // namespace ruvi
