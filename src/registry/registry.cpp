/*
 * Holds the classes that modules bring and makes objects of them by class id. A RegistryScope
 * creates a registry, makes it the current one, and adds the built-in module before the caller's
 * modules. The reg_ functions work on whichever registry is current. Interfaces that the registry
 * lacks are passed on to a host service object, which is made on first demand. On closing,
 * terminators run first, while objects can still be made, and only then are entries and services
 * dropped.
 */
#include "registry/registry.h"

#include <algorithm>
#include <filesystem>

#include "platform/base/log.h"
#include "registry/files/file_object.h"
#include "registry/media/media_services.h"
#include "registry/streams/mem_stream.h"

namespace ruvi {

namespace {

// Not counted: the RegistryScope that set it owns the registry.
Registry* currentRegistry = nullptr;

// Adapts a function without arguments to the form that ClassRow::create needs.
template <auto kMake>
ZunResult createWith(IZunCallback&, Ref<IZunUnknown>& object) {
  object = kMake();
  return kOk;
}

Ref<IZunPathName> newEmptyPathName() { return newPathName(); }

constexpr ClassRow kOwnClasses[] = {
    {kPathNameClassId, &createWith<newEmptyPathName>},
    {kHostFileClassId, &createWith<newHostFile>},
    classRow<CMemStream>(),
    classRow<MediaServices>(),
};
constexpr ModuleRow kOwnModule = {"Media Services", kOwnClasses};

}  // namespace

const ClassRow* Registry::findClass(const ZunID& classId) const {
  const auto row = std::ranges::lower_bound(classes_, classId, {}, &ClassRow::classId);
  return row != classes_.end() && row->classId == classId ? &*row : nullptr;
}

ZunResult Registry::addModule(const ModuleRow& module) {
  if (closed_) return kErrInternal;
  // Checked before anything is inserted, so a refused module leaves no trace.
  if (std::ranges::any_of(module.classes, [&](const ClassRow& row) { return hasClass(row.classId); }))
    return kErrBadParam;
  const auto added = classes_.insert(classes_.end(), module.classes.begin(), module.classes.end());
  // Only the new tail is sorted, then merged: ids 2, 5 with 4, 1 added become 2, 5, 1, 4 and then
  // 1, 2, 4, 5. findClass needs this order, and Register may already make these classes.
  std::ranges::sort(added, classes_.end(), {}, &ClassRow::classId);
  std::ranges::inplace_merge(classes_, added, {}, &ClassRow::classId);
  modules_.push_back(&module);
  if (!module.Register) return kOk;

  // AddEntry stamps the entries it creates during the call with this module.
  cache_.registering_ = &module;
  const ZunResult result = module.Register(cache_, *this);
  cache_.registering_ = nullptr;
  return result;
}

void Registry::close() {
  const std::vector<RegEntry> terminators = cache_.entriesFor(IZunMmTerminator::kId);
  // In reverse, so the class registered last is told first.
  for (auto entry = terminators.rbegin(); entry != terminators.rend(); ++entry) {
    Ref<IZunMmTerminator> terminator;
    if (!failed(CreateInstance(entry->classId, terminator))) (void)terminator->Terminate();
  }
  // Not earlier, since newObject refuses from here on; and before services_ is cleared, so that
  // services() cannot make it anew.
  closed_ = true;
  // The services and the entries may hold the registry in turn.
  cache_.entries_.clear();
  const std::scoped_lock lock(servicesMutex_);
  services_ = nullptr;
}

ZunResult Registry::newObject(const ZunID& classId, Ref<IZunUnknown>& object) {
  object = nullptr;
  if (closed_) return kErrInternal;
  const ClassRow* row = findClass(classId);
  return row ? row->create(*this, object) : kErrNoClass;
}

Ref<IZunUnknown> Registry::services() {
  // Making the service can lead back here on the same thread through QueryInterface. The recursive
  // mutex lets that call in, and makingServices_ has it return null instead of starting again. If
  // making fails, the next call tries again.
  const std::scoped_lock lock(servicesMutex_);
  // While the services are being made, what they ask of the callback has no answer yet.
  if (!services_ && !makingServices_) {
    makingServices_ = true;
    (void)newObject(kHostServiceClassId, services_);
    makingServices_ = false;
  }
  return services_;
}

void* Registry::QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) {
  if (void* own = Component::QueryInterface(id, holder)) return own;
  const Ref<IZunUnknown> provider = services();
  return provider ? provider->QueryInterface(id, holder) : nullptr;
}

// The registry becomes current before any module registers, so Register can use the reg_
// functions.
RegistryScope::RegistryScope(std::span<const ModuleRow* const> modules)
    : registry_(makeRef<Registry>()), outer_(std::exchange(currentRegistry, registry_.get())) {
  (void)registry_->addModule(kOwnModule);
  for (const ModuleRow* module : modules) {
    if (const ZunResult result = registry_->addModule(*module); failed(result)) {
      logLine("The module {} did not register: {:#x}", module->name, static_cast<uint32_t>(result));
    }
  }
}

RegistryScope::~RegistryScope() {
  // Closed while still current, so terminators can reach it. Nested scopes must end in the reverse
  // order of their opening.
  registry_->close();
  currentRegistry = outer_;
}

Registry* reg_GetRegistry() { return currentRegistry; }

RegCache* reg_GetRegCache() { return currentRegistry ? &currentRegistry->GetRegistry() : nullptr; }

ZunResult reg_AddStaticModule(const ModuleRow& module) {
  return currentRegistry ? currentRegistry->addModule(module) : kErrInternal;
}

bool reg_IsClassRegistered(const ZunID& classId) { return currentRegistry && currentRegistry->hasClass(classId); }

bool reg_IsSafeForQuellarin(const ZunID& classId) {
  const RegCache* cache = reg_GetRegCache();
  return cache && std::ranges::any_of(cache->entries(), [&](const RegEntry& entry) {
           return entry.classId == classId && entry.dict->getOr(key::kSafeForQuellarin, false);
         });
}

ZunResult reg_ScanModuleFolder(std::string_view path) {
  if (!currentRegistry) return kErrNoInterface;
  std::error_code error;
  // With the error code, a path that cannot be examined gives kErrFileNotFound instead of an
  // exception.
  return std::filesystem::exists(path, error) ? kOk : kErrFileNotFound;
}

}  // namespace ruvi
