// `the scriptInstanceList`: a channel's behaviour instances, once a script has its hands on them.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// The last frame of a list whose channel has no span.
inline constexpr int32_t kEndlessSpan = INT16_MAX;

// Makes an empty list for a channel that has none; VOID for a channel that the stage lacks.
ScriptValue scr_GetScriptInstanceList(MovieScriptEnv& env, int channel);
void scr_SetScriptInstanceList(MovieScriptEnv& env, int channel, const ScriptValue& list);

}  // namespace ruvi
