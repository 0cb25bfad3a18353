// The properties of the top-level objects. Each handler answers whether the object has the property; writing one that
// can only be read is a script error.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

bool obj_HandlePlayerProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);
bool obj_HandleMovieProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);
bool obj_HandleKeyProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);
bool obj_HandleMouseProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);
bool obj_HandleSoundProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);
bool obj_HandleSystemProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);
bool obj_HandleAccelerometerProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);
bool obj_HandleGyroscopeProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);

// `the name`: all of the above and a few more. A name that none knows is a script error; false after any error.
bool obj_HandleAnyTopLevelProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);

}  // namespace ruvi
