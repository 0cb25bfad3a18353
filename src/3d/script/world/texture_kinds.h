// newTexture(name, kind, ...): textures that a 3D member makes by kind, one row a kind.
#pragma once

#include "3d/script/world/world_object.h"
#include "interfaces/module/script_object.h"

namespace ruvi {

// The arguments after the kind are the kind's; answers the texture's script value.
ZunResult NewTextureOfKind(CZun3dWorld& world, std::string_view name, Symbol kind, ValueSpan arguments,
                           ScriptValue& out);

}  // namespace ruvi
