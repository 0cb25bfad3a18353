// What other parts of the player set up and take down as movie contexts and movie records come and go.
#pragma once

#include <cstdint>

namespace ruvi {

class Window;
struct MovieContext;
struct MovieRecord;
struct MovieScriptEnv;

// The window part of a context: its ports, colour tables and view.
bool stage_NewGraphics(MovieContext& context, Window* window, uint16_t options);
void stage_DisposeGraphics(MovieContext& context);

// Sets the movie's scriptEnv.
bool evt_NewScriptEnv(MovieRecord& movie);
// Clears the variable.
void evt_DisposeScriptEnv(MovieScriptEnv*& env);
void plr_StopMovieSounds(MovieRecord& movie);

}  // namespace ruvi
