// The module that adds the 3D member type: its asset, the actors of its sprites, its file type and its script
// message table.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kQuellarin3dModule;

}  // namespace ruvi
