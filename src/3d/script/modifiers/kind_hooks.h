// How the modifier manager makes the engine object of a kind, tells one from others and wraps it for scripts: one
// row of hooks per engine class, `Base` the engine interface it is made as and `Wrapper` its script wrapper class
// (void for objects whose family wraps them itself, as shaders).
#pragma once

#include <type_traits>

#include "3d/script/common/modifier_manager.h"

namespace ruvi {

template <class Engine, class Base, class Wrapper = void>
struct KindHooks {
  static Ref<QLXMarker> make() { return Ref<QLXMarker>(static_cast<Base*>(makeRef<Engine>().get())); }
  static bool answers(QLXMarker& object) { return dynamic_cast<Engine*>(&object) != nullptr; }
  static ZunResult wrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
    auto* engine = dynamic_cast<Engine*>(&object);
    if (!engine) return kErrNotSupported;
    if constexpr (!std::is_void_v<Wrapper>) out = makeRef<Wrapper>(world, *engine);
    return kOk;
  }
  static constexpr EngineKindHooks hooks{&make, &answers, std::is_void_v<Wrapper> ? nullptr : &wrapper};
};

}  // namespace ruvi
