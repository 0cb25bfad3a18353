// The commands with which a script paces the movie.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// Only the first delay of a frame counts.
void scr_Delay(MovieScriptEnv& env, int64_t ticks);
void scr_StartTimer(MovieScriptEnv& env);
void scr_UpdateStage(MovieScriptEnv& env);

}  // namespace ruvi
