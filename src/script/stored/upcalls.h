// What the loading of scripts needs of the player.
#pragma once

#include <string>

#include "script/core/script_block.h"

namespace ruvi {

// From the character set of the platform that saved an old movie to the system's.
void plr_ConvertLegacyText(VmContext& vm, std::string& text);

void jsb_LoadCompiledScript(VmContext& vm, ScriptBlock& script, int version);

}  // namespace ruvi
