// The proximity groups of a node: a list every node keeps for its whole life. The groups are not held; whoever
// hands them in keeps them alive while they are listed.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXProximityGroupList : virtual public QLXUnknown {
 public:
  virtual uint32_t GetCount() const = 0;
  virtual QLXRESULT GetGroup(uint32_t index, QLXUnknown** out) const = 0;
  // Replaces the list with `count` groups from `groups`.
  virtual QLXRESULT SetGroups(QLXUnknown* const* groups, uint32_t count) = 0;
};

class CQLXProximityGroupList final : public QLXProximityGroupList {
 public:
  uint32_t GetCount() const override { return uint32_t(groups_.size()); }
  QLXRESULT GetGroup(uint32_t index, QLXUnknown** out) const override;
  QLXRESULT SetGroups(QLXUnknown* const* groups, uint32_t count) override;

 private:
  std::vector<QLXUnknown*> groups_;
};

}  // namespace ruvi
