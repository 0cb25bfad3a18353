// `actor()`: a sprite that a script owns. It keeps its properties and takes a sprite's messages, but this player
// draws no actors, so its rectangle stays empty and nothing hits it.
#pragma once

#include "script/core/script_call.h"

namespace ruvi {

ScriptValue bi_Actor(ScriptCall& call);

}  // namespace ruvi
