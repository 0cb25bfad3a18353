// The member types, transitions and filters that modules have added, by the symbol that scripts know them by.
#pragma once

#include <string>
#include <vector>

#include "interfaces/module/asset.h"
#include "registry/reg_cache.h"

namespace ruvi {

struct PlixClass {
  Symbol key = {};
  int32_t index = 0;  // Its place in the table, from 1.
  RegEntry registration;

  uint32_t caps() const;
  // "displayNameString", else "symbolString".
  std::string displayName() const;
};

class PlixClassTable {
 public:
  PlixClassTable() = default;
  // Every entry with a "symbolString". Of two with the same symbol the first holds.
  explicit PlixClassTable(const RegCache& cache);

  const std::vector<PlixClass>& classes() const { return classes_; }
  // Null when there is none.
  const PlixClass* find(Symbol key) const;
  // The names that were refused, for the player to report.
  const std::vector<std::string>& duplicates() const { return duplicates_; }

 private:
  std::vector<PlixClass> classes_;
  std::vector<std::string> duplicates_;
};

// An unknown key answers kErrNoSuchClass, -1 or false.
ZunResult reg_GetPlixClassId(const PlixClassTable& table, Symbol key, ZunID& classId);
ZunResult reg_GetPlixClassDisplayName(const PlixClassTable& table, Symbol key, std::string& name);
int32_t reg_GetPlixClassIndex(const PlixClassTable& table, Symbol key);
bool reg_IsTransitionClass(const PlixClassTable& table, Symbol key);

// Indexes count from 1. An unknown class has index 0.
int32_t reg_FindPlixClass(const PlixClassTable& table, const ZunID& classId);
ZunResult reg_PlixClassKeyAt(const PlixClassTable& table, int32_t index, Symbol& key);

// In restricted playback a class that is not marked safe answers kErrClassNotAllowed. The caller has entered the movie.
ZunResult reg_CreatePlixAsset(const PlixClassTable& table, Symbol key, bool restricted, Ref<IZunMmXAsset>& asset,
                              uint32_t& caps);

}  // namespace ruvi
