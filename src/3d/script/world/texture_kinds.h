// newTexture(name, kind, ...): textures that a 3D member makes by kind, one row a kind.
#pragma once

#include <string>
#include <string_view>

#include "3d/script/world/world_object.h"
#include "interfaces/module/script_object.h"

namespace ruvi {

// The arguments after the kind are the kind's; answers the texture's script value.
ZunResult NewTextureOfKind(CZun3dWorld& world, std::string_view name, Symbol kind, ValueSpan arguments,
                           ScriptValue& out);
// Why a texture of that kind could not be made of those arguments, in the author's words; empty where the player's
// own text for the result says it.
std::string NewTextureFailureText(std::string_view name, Symbol kind, ValueSpan arguments, ZunResult result);

}  // namespace ruvi
