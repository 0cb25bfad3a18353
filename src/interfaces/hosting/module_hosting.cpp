/*
 * Copies the registry's classes into a table once, at construction, and keeps the shared objects
 * in a list that is searched by class id.
 */
#include "interfaces/hosting/module_hosting.h"

#include "registry/registry.h"

namespace ruvi {

ModuleHosting::ModuleHosting() {
  if (const RegCache* cache = reg_GetRegCache()) classTable_ = PlixClassTable(*cache);
}

IZunUnknown* ModuleHosting::existingObject(const ZunID& classId) const {
  for (const auto& [id, object] : shared_) {
    if (id == classId) return object.get();
  }
  return nullptr;
}

ZunResult ModuleHosting::sharedObject(const ZunID& classId, Ref<IZunUnknown>& object) {
  object = Ref<IZunUnknown>(existingObject(classId));
  if (object) return kOk;
  const ZunResult result = reg_CreateInstance(classId, object);
  // Only a success is kept, so a class that failed is tried again on the next request.
  if (!failed(result)) shared_.emplace_back(classId, object);
  return result;
}

}  // namespace ruvi
