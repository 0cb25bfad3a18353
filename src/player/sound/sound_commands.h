// The player's one layer over the sound channels, counted from 0: the built-in sound commands, the score's two sound
// channels and the waits for cue points play and control channels through it, and it keeps which movie owns each.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

bool plr_SoundChannelPlay(MovieRecord& movie, int channel);
// Makes the movie the channel's owner without playing anything.
void plr_SoundChannelClaim(MovieRecord& movie, int channel);
bool plr_SoundChannelPause(MovieRecord& movie, int channel);
bool plr_SoundChannelIsPaused(MovieRecord& movie, int channel);
bool plr_SoundChannelSuspend(MovieRecord& movie, int channel);
bool plr_SoundChannelResume(MovieRecord& movie, int channel);
// Busy, and started by this movie.
bool plr_SoundChannelIsBusy(MovieRecord& movie, int channel);
bool plr_SoundChannelBreakLoop(MovieRecord& movie, int channel);
bool plr_SoundChannelStop(MovieRecord& movie, int channel);

bool plr_PlaySoundFile(StageContext& stage, MemberRecord& member, int channel);
bool plr_PlaySoundMember(MovieRecord& movie, StageContext& stage, MemberRecord& member, int channel);
bool plr_UpdateScoreSound(MovieRecord& movie, int channel, StageContext& stage, PlayerMemberRef sound);
// A sound member that no reader can play: the latest player error and the log name it, the log once a member.
void plr_ReportUnplayableSound(StageContext& stage, MemberRecord& member);
bool plr_ClearScoreSound(MovieRecord& movie, int channel);
void plr_StopStageScoreSounds(MovieRecord& movie, StageContext& stage);
void plr_HandOverScoreSound(MovieRecord& movie, int channel, const StageContext& from, StageContext& to);
bool plr_IsScoreSoundOff(const MovieRecord& movie, int channel);
void plr_ResumeMovieSounds(MovieRecord& movie);
void plr_StopPausedScoreSounds(MovieRecord& movie);

// The tag is a sprite channel, or ~channel for a sound channel. The next number is the most recent one plus 1.
int plr_NextCuePointNumber(MovieContext& context, int tag);
bool plr_IsPastCuePoint(MovieRecord& movie, int tag, int cuePoint);

// Asks the screens that show the stage for the movie's colour depth, once a movie is loaded.
void plr_ApplyScreenDepth(MovieRecord& movie);

}  // namespace ruvi
