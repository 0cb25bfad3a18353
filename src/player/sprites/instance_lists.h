// `the scriptInstanceList`: a channel's behaviour instances, once a script has its hands on them.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// Makes an empty list for a channel that has none; VOID for a channel that the stage lacks.
ScriptValue scr_GetScriptInstanceList(MovieScriptEnv& env, int channel);
void scr_SetScriptInstanceList(MovieScriptEnv& env, int channel, const ScriptValue& list);

}  // namespace ruvi
