// The component registry: which classes exist, and how to make their objects.
//
// Modules are added on the engine thread while nothing else runs; afterwards any thread may make objects.
#pragma once

#include <atomic>
#include <mutex>
#include <span>
#include <vector>

#include "registry/module.h"
#include "registry/reg_cache.h"

namespace ruvi {

// The class whose one object answers for the player's services.
inline constexpr ZunID kHostServiceClassId = ZunID("AC402000-0002-0B60-0000-0800072C6326");

class Registry final : public Component<IZunCallback> {
 public:
  // Adds the classes, then lets the module write its entries. What it wrote before a failure stays. A module with a
  // class id that is taken is refused whole. The row must outlive the registry.
  ZunResult addModule(const ModuleRow& module);
  const std::vector<const ModuleRow*>& modules() const { return modules_; }
  bool hasClass(const ZunID& classId) const { return findClass(classId) != nullptr; }

  // Tells the modules that asked for it, then lets go of everything. Objects may live on, but can make no others.
  void close();

  ZunResult newObject(const ZunID& classId, Ref<IZunUnknown>& object) override;
  RegCache& GetRegistry() override { return cache_; }
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override;

 private:
  const ClassRow* findClass(const ZunID& classId) const;
  Ref<IZunUnknown> services();

  std::vector<const ModuleRow*> modules_;
  std::vector<ClassRow> classes_;  // Sorted by id.
  RegCache cache_;
  std::atomic<bool> closed_ = false;
  std::recursive_mutex servicesMutex_;
  Ref<IZunUnknown> services_;
  bool makingServices_ = false;
};

// Opens the process's registry for as long as it lives, with the registry's own services (files, paths, memory streams,
// media exchange) and then `modules`. A module that fails is logged and the rest go on. Scopes nest.
class RegistryScope {
 public:
  explicit RegistryScope(std::span<const ModuleRow* const> modules = {});
  ~RegistryScope();
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;

  Registry& registry() const { return *registry_; }

 private:
  Ref<Registry> registry_;
  Registry* outer_;
};

// Null while none is open.
Registry* reg_GetRegistry();
RegCache* reg_GetRegCache();

ZunResult reg_AddStaticModule(const ModuleRow& module);
bool reg_IsClassRegistered(const ZunID& classId);
// Whether any entry of the class marks it safe for restricted playback.
bool reg_IsSafeForQuellarin(const ZunID& classId);

// Every module is linked into the program, so a file adds none: kErrFileNotFound for a missing path, else kOk.
ZunResult reg_ScanModuleFolder(std::string_view path);

template <class Interface>
ZunResult reg_CreateInstance(const ZunID& classId, Ref<Interface>& out) {
  out = nullptr;
  Registry* registry = reg_GetRegistry();
  return registry ? registry->CreateInstance(classId, out) : kErrInternal;
}

}  // namespace ruvi
