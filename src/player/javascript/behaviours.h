// Behaviours that are written in JavaScript.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

ScriptValue jsb_NewBehaviourInstance(VmContext& vm, ScriptBlock& script);
// For a script that is being freed.
void jsb_UnloadScript(VmContext& vm, ScriptBlock& script);
// The events that an object other than an Ormel instance has handlers for.
uint32_t foreignHandlerMask(ValueObject& object);

}  // namespace ruvi
