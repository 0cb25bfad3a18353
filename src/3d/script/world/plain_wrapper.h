// The wrapper that an object of a world gets while its family has no class of its own: it answers its name, says
// what it is, and goes dead with its object.
#pragma once

#include "3d/script/world/world_object.h"
#include "interfaces/module/script_object.h"

namespace ruvi {

ZunResult makePlainWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out);

// The name of a world's object in its palette; empty when it has none.
std::string NameInWorld(CZun3dWorld& world, Family3d family, QLXMarker& object);

// What a dead wrapper answers to `voidP` and `=`, and to any other method: kErrNoSuchMethod leaves the method to
// the player. Other wrapper classes share these answers.
ZunResult DeadWrapperMethod(IZunCallback& callback, bool dead, Kind3d kind, ZunMmCallInfo& call);
// kErr3dGone for a method of a wrapper whose object is gone, with the words that scripts are told.
ZunResult GoneMethod(Kind3d kind, ZunMmCallInfo& call);
// The words that scripts are told of a property of a wrapper that failed with `result`: those of an object that is
// gone, or none.
std::string GoneFailureText(ZunResult result, Kind3d kind);

}  // namespace ruvi
