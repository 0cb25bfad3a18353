#include "3d/script/module/module_hold.h"

#include <cstdint>

namespace ruvi {
namespace {

// One player thread runs scripts and drawing, so no lock guards these.
Ref<IZunCallback> keptCallback;
int64_t holdCount = 0;

}  // namespace

void AcquireModuleServices(IZunCallback& callback) {
  if (!keptCallback) keptCallback = Ref<IZunCallback>(&callback);
  ++holdCount;
}

void ReleaseModuleServices() {
  if (holdCount <= 0) return;
  if (--holdCount == 0) keptCallback.reset();
}

IZunCallback* ModuleCallback() { return keptCallback.get(); }

}  // namespace ruvi
