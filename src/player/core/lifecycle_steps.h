// What other parts of the player set up and take down as movie contexts and movie records come and go.
#pragma once

namespace ruvi {

struct MovieRecord;
struct MovieScriptEnv;

// Sets the movie's scriptEnv.
bool evt_NewScriptEnv(MovieRecord& movie);
// Clears the variable.
void evt_DisposeScriptEnv(MovieScriptEnv*& env);
void plr_StopMovieSounds(MovieRecord& movie);

}  // namespace ruvi
