#include "shell/module_table.h"

#include <initializer_list>

#include "host/host_module.h"
#include "net/modules.h"

namespace ruvi {

namespace {

// A module comes after those whose classes it needs as it registers.
const std::initializer_list<const ModuleRow*> kModules = {
    &kHostModule,
    &kMediaIoModule,
    &kInetModule,
    &kHostNetModule,
    &kNetOrmelModule,
};

}  // namespace

std::span<const ModuleRow* const> staticModules() { return {kModules.begin(), kModules.size()}; }

}  // namespace ruvi
