// What a script modifier name puts on a model and takes away again. A name stands for up to three engine objects
// (a modifier on the resource's chain, a parameter object on the model's parameter chain, shaders on each shader
// slot's chain), found again by the tag that carries the name. A chain keeps its order whatever the order of
// adding: the resource, a bones player, a key-frame player, then the rest as added; parameters run level of
// detail, bones player, key-frame player, then the rest.
#pragma once

#include "3d/base/unknown.h"
#include "3d/script/world/world_object.h"
#include "interfaces/symbol.h"
#include "platform/base/result.h"

namespace ruvi {

class QLXModel;
class QLXModifier;
class QLXModifierParam;
class QLXShader;
class QLXStyle;

// kOk when some part was attached, kErr3dNotSupported when none could be (a conflict, a duplicate, no resource),
// kErr3dNotFound for a name that is no script modifier.
ZunResult AddScriptModifier(CZun3dWorld& world, QLXModel& model, Symbol modifier);
// kOk when some part was taken away; kErr3dNotSupported when the model had none of it.
ZunResult RemoveScriptModifier(CZun3dWorld& world, QLXModel& model, Symbol modifier);

// The model's resource, the head of its modifier chain; null when it has none.
Ref<QLXModifier> ModelResourceOf(CZun3dWorld& world, QLXModel& model);
// The shader list of the model in its resource's model data; null when there is none.
Ref<QLXStyle> ModelShaderList(CZun3dWorld& world, QLXModel& model);
// The first parameter object, then the first modifier after the resource, whose tag is the symbol.
Ref<QLXMarker> FindModifierObject(CZun3dWorld& world, QLXModel& model, Symbol tag);
// The script modifiers acting on the model, in chain order.
std::vector<Symbol> ModelModifierList(CZun3dWorld& world, QLXModel& model);

}  // namespace ruvi
