// The return points of `play`, and the jump that is made once the interpreter has stopped.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// Returns to the newest point, and answers whether there was one.
bool play_DoneIfAny(VmContext& vm, bool resume);

}  // namespace ruvi
