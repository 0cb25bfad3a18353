// The player's own decompressor modules.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kZlibCodecModule;
// Passes stored chunks through, and replaces font maps.
extern const ModuleRow kNullCodecModule;

}  // namespace ruvi
