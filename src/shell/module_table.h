// The modules that are linked into the program.
#pragma once

#include <span>

#include "registry/module.h"

namespace ruvi {

// In the order in which they register: `const RegistryScope registry(staticModules());`
std::span<const ModuleRow* const> staticModules();

}  // namespace ruvi
