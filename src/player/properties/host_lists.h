// Lists that describe the player's surroundings: screens, modules, and what an editing host has selected.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

ScriptValue vm_DesktopRectList(VmContext& vm);
ScriptValue environmentList(MovieScriptEnv& env);

enum class ModuleKind { Any, Scripting, Media, Tool, Transition };

// The modules that the player has, and those that the movie needs.
ScriptValue vm_ModuleList(VmContext& vm, ModuleKind kind);
ScriptValue vm_MovieModuleList(MovieScriptEnv& env);

// Lists of ranges. Without the host's callbacks they are empty and cannot be changed.
ScriptValue vm_GetScoreSelection(MovieScriptEnv& env);
void vm_SetScoreSelection(MovieScriptEnv& env, const ScriptValue& ranges);
ScriptValue vm_GetCastSelection(MovieScriptEnv& env, int castLib);
void vm_SetCastSelection(MovieScriptEnv& env, int castLib, const ScriptValue& ranges);

}  // namespace ruvi
