// Trace mode: every line of script is written to the message window as it runs.
#pragma once

#include "script/core/vm_context.h"

namespace ruvi {

void zvq_SetDebugMode(VmContext& vm, bool on);
bool zvq_IsTraceOn(VmContext& vm);

// The line hook of trace mode. It also gives the line to the player's debugger, which may change the run state.
RunState zvq_TraceLine(VmContext& vm, RunState state, ScriptBlock& script, int handlerIndex, int line);

}  // namespace ruvi
