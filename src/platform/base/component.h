// Component objects: reference counted, and asked for their interfaces by id.
//
//   struct IZunThing : virtual IZunUnknown { static constexpr ZunID kId{"…"}; … };
//   class Thing final : public Component<IZunThing, IZunStream2> { … };
//   if (const auto stream = query<IZunStream>(thing)) …
//
// An interface that extends another says `using Extends = IOther;`, and its objects answer both ids.
#pragma once

#include "platform/base/ref.h"
#include "platform/base/result.h"
#include "platform/base/zun_id.h"

namespace ruvi {

struct IZunUnknown : RefCounted {
  static constexpr ZunID kId{"00000000-0000-0000-C000-000000000046"};

  // The address of the interface with that id, or null. `holder` keeps the object behind it alive, which need not
  // be this one. Callers use `query`.
  virtual void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) = 0;
};

template <class Interface>
Ref<Interface> query(IZunUnknown& object) {
  Ref<IZunUnknown> holder;
  return static_cast<Interface*>(object.QueryInterface(Interface::kId, holder));
}

template <class Interface>
Ref<Interface> query(IZunUnknown* object) {
  return object ? query<Interface>(*object) : nullptr;
}

template <class Interface, class T>
Ref<Interface> query(const Ref<T>& object) {
  return query<Interface>(object.get());
}

// A base may be an interface, or a class that gives the operations of one interface their defaults.
template <class... Interfaces>
class Component : public Interfaces... {
 public:
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    void* found = id == IZunUnknown::kId ? static_cast<IZunUnknown*>(this) : nullptr;
    ((found = found ? found : match<Interfaces>(this, id)), ...);
    if (found) holder = this;
    return found;
  }

 private:
  template <class Interface>
  static void* match(Interface* object, const ZunID& id) {
    if (id == Interface::kId) return object;
    if constexpr (requires { typename Interface::Extends; }) {
      if constexpr (!std::is_same_v<Interface, typename Interface::Extends>) {
        return match<typename Interface::Extends>(object, id);
      }
    }
    return nullptr;
  }
};

}  // namespace ruvi
