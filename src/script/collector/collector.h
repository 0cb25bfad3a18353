// Reference counts cannot free containers that hold each other. The collector does, when a script asks for it.
#pragma once

#include <cstddef>

#include "interfaces/script_value.h"

namespace ruvi {

class VmGlobals;

// Frees every container that only other unreachable containers hold, and answers how many there were.
size_t collectGarbage(VmGlobals& globals);

// The `sweep` built-in: an object with the methods `free`, `stats` and `protect`.
ScriptValue bi_Sweep(ScriptCall& call);

}  // namespace ruvi
