// The base of every shared object of the 3D engine. Objects are counted by `Ref<T>`; an interface is an abstract
// class deriving virtually from `QLXUnknown`, and a class that serves several interfaces derives from all of them.
// `qlxQuery` asks an object for another of its interfaces.
#pragma once

#include "platform/base/ref.h"

namespace ruvi {

class QLXUnknown : public RefCounted {
 public:
  ~QLXUnknown() override = default;
};

template <class Interface, class T>
Ref<Interface> qlxQuery(T* object) {
  return Ref<Interface>(dynamic_cast<Interface*>(object));
}

template <class Interface, class T>
Ref<Interface> qlxQuery(const Ref<T>& object) {
  return qlxQuery<Interface>(object.get());
}

}  // namespace ruvi
