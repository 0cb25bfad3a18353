// Finding an object's class or interface on a hot path without a search of the class graph, which a cast from a
// virtual base makes every time. `qlxExactCast` serves a path that nearly always meets one final class behind an
// interface: the type alone tells. `qlxRememberedCast` serves a walk over many objects of few classes: the place of
// the interface within an object of a class is the same for every object of it, so a call site keeps the last
// class it met and that place.
#pragma once

#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace ruvi {

// The object as `Final` when that is its very class, else null.
template <class Final, class T>
Final* qlxExactCast(T* object) {
  static_assert(std::is_final_v<Final>);
  if (!object || typeid(*object) != typeid(Final)) return nullptr;
  return static_cast<Final*>(dynamic_cast<void*>(object));
}

// The object as `Interface`, as dynamic_cast answers it.
template <class Interface, class T>
Interface* qlxRememberedCast(T* object) {
  struct Last {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool found = false;
  };
  thread_local Last last;
  if (!object) return nullptr;
  const std::type_info* type = &typeid(*object);
  auto* whole = static_cast<std::byte*>(dynamic_cast<void*>(object));
  if (type == last.type) return last.found ? reinterpret_cast<Interface*>(whole + last.offset) : nullptr;
  Interface* cast = dynamic_cast<Interface*>(object);
  last = {type, cast ? reinterpret_cast<std::byte*>(cast) - whole : 0, cast != nullptr};
  return cast;
}

}  // namespace ruvi
