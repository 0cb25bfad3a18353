// The scripts of members, as scripts name them.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

// The function `script`.
ScriptValue bi_Script(ScriptCall& call);
// `new script(member, ...)`: sends `new` to that member's script.
ScriptValue obj_NewScriptInstance(ScriptCall& call);

}  // namespace ruvi
