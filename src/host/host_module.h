// The player's own module: the classes behind interfaces/host/. It registers before any other.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kHostModule;

// The host's objects that are alive, whoever holds them.
int64_t host_LiveObjectCount();
// kErrInUse while a module, or the player, still holds one of them.
ZunResult host_CanUnloadNow();

}  // namespace ruvi
