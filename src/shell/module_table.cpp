#include "shell/module_table.h"

#include <initializer_list>

namespace ruvi {

namespace {

// A module comes after those whose classes it needs as it registers.
const std::initializer_list<const ModuleRow*> kModules = {};

}  // namespace

std::span<const ModuleRow* const> staticModules() { return {kModules.begin(), kModules.size()}; }

}  // namespace ruvi
