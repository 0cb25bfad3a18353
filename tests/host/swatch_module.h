// An example module: the member type #swatch, a square of one colour that counts the clicks on it, and the script
// class SwatchBook. docs/writing-a-module.md walks through it.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kSwatchModule;

// How many of its objects exist.
int liveSwatchObjects();

}  // namespace ruvi
