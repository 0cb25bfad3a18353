// Renames the names of a world file that collide with names already in a world, consistently for the whole load:
// every reference to a colliding name becomes the same new, unused name. Each load that merges into a world has
// a map of its own, one table a palette; names that pass through a table come out lower-cased.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {

class CQLXNameMapTable final : public QLXUnknown {
 public:
  CQLXNameMapTable();

  // Reserves a name that the world holds already.
  QLXRESULT AddName(std::string name);
  // Reserves both names and renames the first to the second, unless it is renamed already.
  QLXRESULT AddMapping(std::string name, const std::string& newName);
  QLXRESULT SetSuffix(std::string suffix);
  // Renames a reserved name to a copy of itself, unique when asked; kNotFound when it is not reserved.
  QLXRESULT AddRenaming(std::string name, bool makeUnique);
  // Lower-cases the name and, when it is reserved, replaces it by its renaming, made on first use.
  QLXRESULT MapName(std::string* name);
  // Reserves every name that the palette holds but its default's, as the palette stands when each name is first
  // asked for: found there in constant time, where entering them all would cost a load the size of the world.
  // With `markedOnly`, as for a copy of what the world has just marked, only the names of marked entries are renamed:
  // the others name the world's own objects, which the copy refers to, and no new name may take them.
  void SetTakenNames(Ref<QLXPalette> palette, bool markedOnly = false) {
    taken_ = std::move(palette);
    markedOnly_ = markedOnly;
  }

 private:
  // Whether the name is taken, in the world or by this load.
  bool reserved(const std::string& name);
  // Whether an object of the load that goes by the name takes a new one.
  bool renamed(const std::string& name);
  std::string unique(const std::string& name);

  std::string suffix_ = "-copy";
  std::unordered_set<std::string> reserved_;
  std::unordered_map<std::string, std::string> renamings_;
  Ref<QLXPalette> taken_;
  bool markedOnly_ = false;
  uint32_t counter_ = 0;
};

class CQLXNameMap final : public QLXUnknown {
 public:
  explicit CQLXNameMap(uint32_t tables);
  // The table of a palette, or null beyond the count.
  CQLXNameMapTable* GetTable(uint32_t palette) const;

 private:
  std::vector<Ref<CQLXNameMapTable>> tables_;
};

}  // namespace ruvi
