// What the network needs from the player.
#pragma once

#include "interfaces/module/net_manager.h"

namespace ruvi {

// The running player's manager, made on first use; null without a player. Scripts know it as `urlAdmin`, an integer,
// and no integer is ever turned back into an object.
Ref<IZunNetManager> reg_GetActiveNetManager();

}  // namespace ruvi
