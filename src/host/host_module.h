// The player's own module: the classes behind interfaces/host/. It registers before any other.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kHostModule;

}  // namespace ruvi
