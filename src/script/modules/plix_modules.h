// The script modules of a player, and the built-ins that find and list them.
//
// Every module is linked into the program. `openXLib` only notes a file's name: no code is ever loaded from one.
#pragma once

#include <string_view>
#include <vector>

#include "interfaces/script_value.h"

namespace ruvi {

struct RegEntry;

// Makes a module object for every registered script class that the player allows, and enters its global handlers.
void plix_RegisterBuiltInModules(VmContext& vm);
void plix_LoadMsgTable(VmContext& vm, const RegEntry& entry);

// In the order of their registration.
const std::vector<ScriptValue>& plixModules(VmContext& vm);
// Without regard to case; a value with no tag when there is none.
ScriptValue findPlixModule(VmContext& vm, std::string_view name);

// `new plix("Name", ...)`.
ScriptValue plix_NewByName(ScriptCall& call);

ScriptValue bi_Plix(ScriptCall& call);
ScriptValue bi_OpenXLib(ScriptCall& call);
ScriptValue bi_CloseXLib(ScriptCall& call);
ScriptValue bi_ShowXLib(ScriptCall& call);

}  // namespace ruvi
