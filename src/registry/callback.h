// A module's way to everything outside itself. Every object that the registry makes is offered one.
#pragma once

#include "platform/base/component.h"

namespace ruvi {

class RegCache;

// Querying it for any other interface asks the player's services: `query<IZunMmUtils>(callback)`.
class IZunCallback : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC3E7801-0002-8FE5-0000-080007160DC3");

  // kErrNoClass for a class that is not registered, kErrInternal once the registry has closed.
  virtual ZunResult newObject(const ZunID& classId, Ref<IZunUnknown>& object) = 0;
  virtual RegCache& GetRegistry() = 0;

  // Makes an object and asks it for an interface; kErrNoInterface when it lacks it. A failure leaves `out` null.
  template <class Interface>
  ZunResult CreateInstance(const ZunID& classId, Ref<Interface>& out) {
    out = nullptr;
    Ref<IZunUnknown> object;
    if (const ZunResult result = newObject(classId, object); failed(result)) return result;
    out = query<Interface>(*object);
    return out ? kOk : kErrNoInterface;
  }

  // Asks for one of the player's services.
  template <class Interface>
  ZunResult acquire(Ref<Interface>& out) {
    out = query<Interface>(*this);
    return out ? kOk : kErrNoInterface;
  }
};

}  // namespace ruvi
