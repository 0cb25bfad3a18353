/*
 * Copies the caller's pointers into the list and gives them back by index; a null array is refused
 * even for a count of zero.
 */
#include "3d/scene/nodes/proximity_group_list.h"

namespace ruvi {

QLXRESULT CQLXProximityGroupList::GetGroup(uint32_t index, QLXUnknown** out) const {
  if (!out) return qlx::kNullPointer;
  if (index >= groups_.size()) return qlx::kOutOfRange;
  *out = groups_[index];
  return qlx::kOk;
}

QLXRESULT CQLXProximityGroupList::SetGroups(QLXUnknown* const* groups, uint32_t count) {
  if (!groups) return qlx::kNullPointer;
  groups_.assign(groups, groups + count);
  return qlx::kOk;
}

}  // namespace ruvi
