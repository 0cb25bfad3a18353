// Messages that scripts send to sprites.
#pragma once

#include "player/events/delivery.h"

namespace ruvi {

// The sprite's behaviours and member script, then the frame script and the movie scripts, until one handles it.
bool scr_SendSprite(MovieScriptEnv& env, int channel, const ScriptMessage& message);

}  // namespace ruvi
