// The windows as scripts find them: `the windowList`, `the stage`, and the built-ins that look windows up.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

ScriptValue bi_Window(ScriptCall& call);
ScriptValue bi_WindowPresent(ScriptCall& call);
ScriptValue bi_MergeDisplayTemplate(ScriptCall& call);
// The window that the first argument names or numbers, made when the name is new.
ScriptValue findOrMakeWindow(ScriptCall& call);

ScriptValue windowList(VmContext& vm);
void setWindowList(VmContext& vm, const ScriptValue& list);
ScriptValue obj_StageWindowObject(VmContext& vm);
// The window that shows the script's movie, and the frontmost one.
ScriptValue activeWindowObject(VmContext& vm);
ScriptValue frontWindowObject(VmContext& vm);
ScriptValue displayTemplate(VmContext& vm);

// Whether the script's movie plays on the stage.
inline bool win_IsStageMovieWindow(VmContext& vm) { return envOf(vm) && !envOf(vm)->player->inWindow; }

}  // namespace ruvi
