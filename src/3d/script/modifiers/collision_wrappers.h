// The wrappers of collision detection: the physics modifier on a model's chain, its collision parameters (the
// switches and bounding mode that model.collision answers, and the handler of the model's collisions), and the
// collision data that a collision handler receives for the pair of models that met.
#pragma once

#include "interfaces/script_value.h"
#include "platform/base/result.h"

namespace ruvi {

class CZun3dWorld;
class QLXModelPair;

// Tells the modifier manager how the collision modifier and its parameters are made, recognised and wrapped.
void RegisterCollisionKinds();

// The collision data value of an engine pair: the pair's one wrapper, made on first need.
ZunResult CollisionDataValue(CZun3dWorld& world, QLXModelPair& pair, ScriptValue& out);

}  // namespace ruvi
