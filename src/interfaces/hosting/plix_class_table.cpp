/*
 * Turns registry entries into a numbered table of classes and answers questions about it by
 * symbol, class id or index. The constructor fills the table in the order of the registry, and the
 * functions below only read it. Lookups by symbol share one linear search, and creation takes its
 * checks, the new asset's setup and the capability bits from the entry's dictionary.
 */
#include "interfaces/hosting/plix_class_table.h"

#include <algorithm>

#include "registry/registry.h"

namespace ruvi {

uint32_t PlixClass::caps() const {
  return static_cast<uint32_t>(registration.dict->getOr(key::kAssetCaps, int64_t{0}));
}

std::string PlixClass::displayName() const {
  RegistryDict& dict = *registration.dict;
  return dict.getOr(key::kDisplayNameString, dict.getOr(key::kSymbolString, std::string()));
}

PlixClassTable::PlixClassTable(const RegCache& cache) {
  for (const RegEntry& entry : cache.entries()) {
    std::string name = entry.dict->getOr(key::kSymbolString, std::string());
    // Skipped before an index is given out, so such entries leave no gap in the numbering.
    if (name.empty()) continue;
    // Searches only the classes added so far, which is why the first holder of a symbol keeps it.
    if (const Symbol symbol = sym_NameStoreFind(name); find(symbol)) {
      duplicates_.push_back(std::move(name));
    } else {
      // The size is read before the push: the third class accepted gets index 3 and sits at
      // position 2, which reg_PlixClassKeyAt relies on.
      classes_.push_back({symbol, static_cast<int32_t>(classes_.size() + 1), entry});
    }
  }
}

const PlixClass* PlixClassTable::find(Symbol key) const {
  const auto found = std::ranges::find(classes_, key, &PlixClass::key);
  // Points into the table's own vector, so it must not outlive the table.
  return found == classes_.end() ? nullptr : &*found;
}

ZunResult reg_GetPlixClassId(const PlixClassTable& table, Symbol key, ZunID& classId) {
  const PlixClass* found = table.find(key);
  if (!found) return kErrNoSuchClass;
  classId = found->registration.classId;
  return kOk;
}

ZunResult reg_GetPlixClassDisplayName(const PlixClassTable& table, Symbol key, std::string& name) {
  const PlixClass* found = table.find(key);
  if (!found) return kErrNoSuchClass;
  name = found->displayName();
  return kOk;
}

int32_t reg_GetPlixClassIndex(const PlixClassTable& table, Symbol key) {
  const PlixClass* found = table.find(key);
  return found ? found->index : -1;
}

bool reg_IsTransitionClass(const PlixClassTable& table, Symbol key) {
  const PlixClass* found = table.find(key);
  return found && ActorType{found->registration.dict->getOr(key::kActorType, int64_t{0})} == ActorType::Transition;
}

int32_t reg_FindPlixClass(const PlixClassTable& table, const ZunID& classId) {
  for (const PlixClass& each : table.classes()) {
    if (each.registration.classId == classId) return each.index;
  }
  return 0;
}

ZunResult reg_PlixClassKeyAt(const PlixClassTable& table, int32_t index, Symbol& key) {
  // With three classes, 1 to 3 pass; 0, which reg_FindPlixClass gives for an unknown class, is
  // refused.
  if (index < 1 || index > std::ssize(table.classes())) return kErrOutOfRange;
  key = table.classes()[static_cast<size_t>(index - 1)].key;
  return kOk;
}

ZunResult reg_CreatePlixAsset(const PlixClassTable& table, Symbol key, bool restricted, Ref<IZunMmXAsset>& asset,
                              uint32_t& caps) {
  // Cleared first, so every failure below leaves the caller with null and 0.
  asset = nullptr;
  caps = 0;
  const PlixClass* found = table.find(key);
  // A class registered for another interface answers the same as an unknown key.
  if (!found || found->registration.interfaceId != IZunMmXAsset::kId) return kErrNoSuchClass;
  RegistryDict& registration = *found->registration.dict;
  // An entry without the mark counts as unmarked. The test comes before creation, so no object of
  // a refused class is made.
  if (restricted && !registration.getOr(key::kSafeForQuellarin, false)) return kErrClassNotAllowed;

  Ref<IZunMmXAsset> made;
  if (const ZunResult result = reg_CreateInstance(found->registration.classId, made); failed(result)) return result;
  // Setup from the dictionary is optional, but when it fails the new object is dropped and never
  // reaches the caller.
  if (const auto init = query<IZunInitFromDict>(*made)) {
    if (const ZunResult result = init->InitFromDict(registration); failed(result)) return result;
  }
  asset = std::move(made);
  caps = found->caps();
  return kOk;
}

}  // namespace ruvi
