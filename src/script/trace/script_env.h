// Making and ending the interpreter's state: one VmGlobals for a player, one environment for each movie it plays.
#pragma once

#include "script/core/vm_context.h"

namespace ruvi {

// Registers the built-ins and installs the error reports. The destructor of VmGlobals undoes it.
void zvq_NewVmGlobals(VmGlobals& globals);

// Gives the link an interpreter. The first environment of a player also makes the top-level objects.
VmContext& zvq_NewScriptEnv(ScriptEnvLink& link, VmGlobals& globals, MovieScriptEnv* owner);
void zvq_DisposeScriptEnv(ScriptEnvLink& link);

// Lets go of every script, global and module object. Call it before the last environment is disposed of.
void zvq_ReleaseScriptEnvData(VmContext& vm);

// Asks the player whether the running script must stop, and if so stops it.
bool zvq_CheckAbort(VmContext& vm);

inline void zvq_SetResultValue(VmContext& vm, ScriptValue value) { vm.result = std::move(value); }

}  // namespace ruvi
