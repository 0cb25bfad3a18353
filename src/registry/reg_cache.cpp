/*
 * Keeps the entries in one vector in order of registration and searches it from the front, so a
 * pair of ids appears at most once.
 */
#include "registry/reg_cache.h"

#include <algorithm>
#include <iterator>

namespace ruvi {

RegistryDict& RegCache::AddEntry(const ZunID& classId, const ZunID& interfaceId) {
  // A known pair keeps the module that first announced it.
  if (RegistryDict* known = find(classId, interfaceId)) return *known;
  entries_.push_back({classId, interfaceId, makeRef<RegistryDict>(), registering_});
  // The reference leads to the counted dictionary, not into the vector, so it survives later
  // growth.
  return entries_.back().dict->Put(key::kClassId, classId).Put(key::kInterfaceId, interfaceId);
}

RegistryDict* RegCache::find(const ZunID& classId, const ZunID& interfaceId) const {
  const auto entry = std::ranges::find_if(
      entries_, [&](const RegEntry& each) { return each.classId == classId && each.interfaceId == interfaceId; });
  return entry == entries_.end() ? nullptr : entry->dict.get();
}

std::vector<RegEntry> RegCache::entriesFor(const ZunID& interfaceId) const {
  std::vector<RegEntry> found;
  std::ranges::copy_if(entries_, std::back_inserter(found),
                       [&](const RegEntry& entry) { return entry.interfaceId == interfaceId; });
  // The copies share their dictionaries with the cache.
  return found;
}

}  // namespace ruvi
