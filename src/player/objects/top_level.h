// `_player`, `_movie`, `_key` and their kin: one of each for a player, always about the movie whose script is running.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

bool obj_IsTopLevelSymbol(Symbol name);
// None for any other name.
ScriptValue topLevelObject(VmContext& vm, Symbol name);
void obj_TopLevelWriteText(VmContext& vm, const ValueObject& object, std::string& out);

}  // namespace ruvi
