// The wrapper that an object of a world gets while its family has no class of its own: it answers its name, says
// what it is, and goes dead with its object.
#pragma once

#include <string>
#include <string_view>

#include "3d/script/world/world_object.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/module/script_object.h"

namespace ruvi {

ZunResult makePlainWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out);

// Whether a modifier or a model resource is one of the world's, as far as it tells; other objects answer true.
bool InWorld(CZun3dWorld& world, QLXMarker& object);

// The name of a world's object in its palette; empty when it has none.
std::string NameInWorld(CZun3dWorld& world, Family3d family, QLXMarker& object);

// What a dead wrapper answers to `voidP`, `=` and `<>`, and to any other method: kErrNoSuchMethod leaves the method
// to the player. Other wrapper classes share these answers.
ZunResult DeadWrapperMethod(IZunCallback& callback, bool dead, Kind3d kind, ZunMmCallInfo& call);
// The method's index in the kind's table, `<>` taking the index of `=`, which a dead wrapper answers the other way.
int32_t CommonMethodIndex(Kind3d kind, Symbol method);
// kErr3dGone for a method of a wrapper whose object is gone, with the words that scripts are told.
ZunResult GoneMethod(Kind3d kind, ZunMmCallInfo& call);
// The words that scripts are told of a property of a wrapper that failed with `result`: those of an object that is
// gone, or none.
std::string GoneFailureText(ZunResult result, Kind3d kind);

// A value as a script would write it, where that is short; what else it is, by its kind.
std::string ValueWords(const ScriptValue& value);

// The words of a property set that an object refused, kept until scripts are told of that property's failure.
class RefusedSet {
 public:
  // Remembers what the set of `property` (with its `indexes`) to `value` failed on, in the words of the object's
  // `kind` and `name`, for an object that is there: a result that says an object is gone speaks of the value's, or,
  // when `services` find that object still alive, of its being another world's.
  void note(const ModuleServices& services, ZunResult result, std::string_view kind, std::string_view name,
            Symbol property, ValueSpan indexes, const ScriptValue& value);
  // The words for `property`, once; empty for another property.
  std::string take(Symbol property);

 private:
  Symbol property_{};
  std::string words_;
};

}  // namespace ruvi
