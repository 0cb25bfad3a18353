// The sounds that a movie plays, as playback sees them.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

void plr_SoundIdle();
void plr_SuspendMovieSounds(MovieRecord& movie, bool suspend);
// Sends cuePassed for the cue points that were passed since the last call.
void plr_DeliverCuePoints(MovieScriptEnv& env);
// Queues a cue point that a sprite has passed; the index counts from 0.
void plr_PostCuePoint(MovieContext& context, int channel, int index, std::string_view name);

}  // namespace ruvi
