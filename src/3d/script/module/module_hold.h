// The 3D module keeps the host callback for as long as any of its objects that reach the host lives: the first hold
// takes it, the last release lets it go, and a later hold takes whatever callback it is given then.
#pragma once

#include "registry/callback.h"

namespace ruvi {

void AcquireModuleServices(IZunCallback& callback);
// Does nothing while no hold is taken.
void ReleaseModuleServices();
// The kept callback, or null while nothing holds it.
IZunCallback* ModuleCallback();

// A hold for as long as it lives.
class ModuleHold {
 public:
  explicit ModuleHold(IZunCallback& callback) { AcquireModuleServices(callback); }
  ~ModuleHold() { ReleaseModuleServices(); }
  ModuleHold(const ModuleHold&) = delete;
  ModuleHold& operator=(const ModuleHold&) = delete;
};

}  // namespace ruvi
