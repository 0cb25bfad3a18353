// What the compiler needs of the player.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

struct CompileState;

// As a product version; the current one without a movie.
int plr_GetMovieFileVersion(VmContext& vm);

// Compiles the state's source as JavaScript into its script. It reports a failure with ocmp_SetError.
void jsb_CompileScript(CompileState& state);

}  // namespace ruvi
