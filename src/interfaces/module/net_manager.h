// The network module's manager, of which a player has one.
#pragma once

#include "platform/base/component.h"

namespace ruvi {

class IZunNetManager : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("C7E578F0-0258-11D3-BF12-00902754C689");

  // Delivers finished transfers and moves the others on; answers whether any is pending.
  virtual bool Idle(ZunResult& status) = 0;
  virtual void Shutdown() = 0;
};

}  // namespace ruvi
