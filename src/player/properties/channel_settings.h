// What scripts write into the score outside a recording.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// `setScriptList`: argument 2 lists the behaviours of the channel's span, each as [member, initializer].
ScriptValue vm_SetScriptList(ScriptCall& call, int channel);

}  // namespace ruvi
