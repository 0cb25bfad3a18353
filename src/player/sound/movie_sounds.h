// The sounds that a movie plays, as playback sees them.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

void plr_SoundIdle();
void plr_SuspendMovieSounds(MovieRecord& movie, bool suspend);
// Sends cuePassed for the cue points that were passed since the last call.
void plr_DeliverCuePoints(MovieScriptEnv& env);

}  // namespace ruvi
