// The built-ins that make collections and the other value classes, and those that manage modules.
#pragma once

namespace ruvi {

class VmGlobals;

void registerValueBuiltins(VmGlobals& globals);

}  // namespace ruvi
