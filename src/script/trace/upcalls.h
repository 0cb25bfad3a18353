// What script environments, error reports and the trace need of the player.
#pragma once

#include "script/core/vm_context.h"
#include "script/trace/format_out.h"

namespace ruvi {

void plr_CreateTopLevelObjects(VmContext& vm);
void plr_ReleaseTopLevelObjects(VmContext& vm);

TextSink plr_MessageWindowSink(VmContext& vm);

// Tells the shell of an error before its text is shown. A base of 0 clears the report.
void plr_ReportError(VmContext& vm, int resourceBase, int number);

int plr_CurrentFrame(VmContext& vm);
RunState plr_DebuggerLine(VmContext& vm, RunState state, ScriptBlock& script, int line);

// Called only once VmGlobals::javaScript exists.
void jsb_SetDebugHooks(VmContext& vm, bool on);
void plr_JsDropContext(VmContext& vm);

}  // namespace ruvi
