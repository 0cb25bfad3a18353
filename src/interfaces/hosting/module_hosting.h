// What a player keeps for its modules while it runs.
#pragma once

#include <utility>
#include <vector>

#include "interfaces/hosting/plix_class_table.h"

namespace ruvi {

inline constexpr ZunID kNetManagerClassId = ZunID("395089DE-EF00-11D1-AB0D-000502E4AEEF");

class ModuleHosting {
 public:
  // Over the process's registry; without one there are no classes.
  ModuleHosting();

  const PlixClassTable& classTable() const { return classTable_; }

  // The player's one object of a class, such as its network manager or text manager, made on first use.
  ZunResult sharedObject(const ZunID& classId, Ref<IZunUnknown>& object);
  // Null unless it has been made.
  IZunUnknown* existingObject(const ZunID& classId) const;

 private:
  PlixClassTable classTable_;
  std::vector<std::pair<ZunID, Ref<IZunUnknown>>> shared_;
};

}  // namespace ruvi
