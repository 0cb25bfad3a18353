// The menus that a movie installs. They need a host with a menu bar; without one, installing them fails.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// A null member only removes the menus.
bool menu_InstallFromField(MovieScriptEnv& env, MovieMemberRef field);
void menu_Remove(ScriptRuntime& runtime);
// Runs the script of the item that a menu choice or a command key names; answers whether there was such an item.
bool menu_HandleKeyOrChoice(MovieScriptEnv& env, const EventRecord& record);

}  // namespace ruvi
