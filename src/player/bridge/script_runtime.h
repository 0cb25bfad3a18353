// Making, resetting and ending the script side of the engine and of each movie.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// Sets and clears EngineData::runtime.
void evt_NewScriptRuntime(EngineData& data);
void evt_DisposeScriptRuntime(EngineData& data);

void evt_ResetScriptEnvForMovie(MovieScriptEnv& env);
void evt_ResetInputState(MovieScriptEnv& env);
void evt_ResetEventState(MovieScriptEnv& env);
void evt_RebindScriptEnv(MovieScriptEnv& env, MovieRecord& movie);
// For a movie that replaces another in the same player.
void evt_TakeOverLists(MovieScriptEnv& env, MovieScriptEnv& old);

}  // namespace ruvi
