// What the language's built-ins need of the player.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

void plr_MovieProperty(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);
int64_t plr_Ticks(VmContext& vm);
void plr_DetachGlobalScript(VmContext& vm, ValueObject* replacement);

}  // namespace ruvi
