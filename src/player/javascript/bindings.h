// Scripts in JavaScript syntax, as the rest of the player sees them. The interpreter's own calls into the bindings are
// in the upcalls of script/.
#pragma once

#include "script/core/vm_context.h"

namespace ruvi {

// The script of an instance of a JavaScript script; null for any other object.
ScriptBlock* jsb_InstanceScript(ValueObject& object);

// Sets a property of an object that the player made an instance of, as `setProperty` does, except that an instance of a
// JavaScript script takes it even when it has no such property.
void jsb_AddInstanceProperty(VmContext& vm, ValueObject& object, Symbol name, const ScriptValue& value);

// Whether a stored script in JavaScript holds its source as this player stores it, not the code of another player.
bool jsb_HoldsOwnSource(const ScriptBlock& script);

// For a script that is being freed.
void jsb_UnloadScript(VmContext& vm, ScriptBlock& script);

// For the movie of `movie`, which is being left for another: the jobs of its promises, which have not run yet, never
// run. Those of the other movies run as before.
void jsb_DropPromiseJobs(VmContext& vm, const ScriptEnvLink& movie);

// Ends the engine once no JavaScript is running. Its scripts stay unloaded until they are compiled or loaded again.
void jsb_Shutdown(VmContext& vm);
void jsb_CollectGarbage(VmContext& vm);

}  // namespace ruvi
