// What JavaScript sees of the player: the global object, which shares its variables with Ormel, the top-level objects
// on it, and the movie's handlers.
#pragma once

#include "player/javascript/engine.h"

namespace ruvi {

bool jsb_CreateGlobal(JsEngineState& engine);
// Makes Ormel globals of the variables that JavaScript has put on the global object.
void adoptNewGlobals(JSContext* cx);

bool jsb_InstallHostObjects(JSContext* cx);

// An object on which the handlers of the owner's movie appear as they are asked for.
JSObject* newHandlerObject(JSContext* cx);
bool isHandlerObject(JSObject& object);

}  // namespace ruvi
