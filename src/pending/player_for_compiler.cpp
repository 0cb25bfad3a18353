/*
 * Meets the script code's calls to the player with a log line and no other effect. Top-level
 * objects are neither created nor released, so those two calls stay in balance.
 */
#include "pending/pending.h"
#include "script/builtins/upcalls.h"
#include "script/chunks/upcalls.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/upcalls.h"
#include "script/stored/upcalls.h"
#include "script/trace/upcalls.h"

namespace ruvi {

// The ScriptValue keeps what the caller put in it, whatever the bool says.
void plr_MovieProperty(VmContext&, bool, Symbol, ScriptValue&) { pending(); }
void plr_DetachGlobalScript(VmContext&, ValueObject*) { pending(); }
void plr_CreateTopLevelObjects(VmContext&) { pending(); }
void plr_ReleaseTopLevelObjects(VmContext&) { pending(); }

}  // namespace ruvi
