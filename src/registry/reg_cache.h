// The registration cache: one dictionary for each pair of a class and an interface that a module has announced. The
// player finds script classes, member types, codecs and readers by walking it.
#pragma once

#include <vector>

#include "registry/dictionary.h"
#include "registry/keys.h"

namespace ruvi {

struct ModuleRow;

struct RegEntry {
  ZunID classId;
  ZunID interfaceId;
  Ref<RegistryDict> dict;
  const ModuleRow* module = nullptr;
};

class RegCache {
 public:
  // The dictionary of the pair, made when new.
  RegistryDict& AddEntry(const ZunID& classId, const ZunID& interfaceId);
  // Null when the pair has no entry.
  RegistryDict* find(const ZunID& classId, const ZunID& interfaceId) const;

  // In the order of registration.
  const std::vector<RegEntry>& entries() const { return entries_; }
  std::vector<RegEntry> entriesFor(const ZunID& interfaceId) const;

 private:
  friend class Registry;

  std::vector<RegEntry> entries_;
  const ModuleRow* registering_ = nullptr;
};

}  // namespace ruvi
