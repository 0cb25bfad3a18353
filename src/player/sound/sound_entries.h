// The sound channels by the numbers that scripts give them, from 1.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// A null member stops the channel. The sound is the given stage's, by default the movie's own.
bool plr_PuppetSound(MovieContext& context, StageContext* stage, PlayerMemberRef member, int channel);
void plr_PlaySoundFileOnChannel(StageContext& stage, int channel, const PathRef& path);
// Stops the channel for that movie, whose sound object then hears of it.
void plr_StopSoundChannel(MovieRecord& movie, int channel);
bool plr_IsSoundBusy(StageContext& stage, int channel);

// Levels go from 0 to 255; the change of a fade is a 16-bit volume, and negative to fade out.
bool plr_SetChannelLevel(MovieContext& context, int channel, int level);
int plr_GetChannelLevel(MovieContext& context, int channel);
// The level, 0..255, of the louder side of the volume that a fade in rises to or a fade out falls from.
int plr_GetChannelFadeLevel(MovieContext& context, int channel, bool in);
bool plr_FadeChannelLevel(MovieContext& context, int channel, int milliseconds, int change);

// How many cue points of that name were passed. The tag is a sprite channel, or minus a sound channel.
int plr_CountPassedCuePoints(MovieRecord& movie, int tag, std::string_view name);

}  // namespace ruvi
