// The bitmap filter module: the filters that scripts make by class symbol and apply to images and sprites.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kBitmapFilterModule;

}  // namespace ruvi
