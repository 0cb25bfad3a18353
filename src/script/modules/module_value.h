// Script values that wrap a module's object and turn messages, property accesses and operators into calls of it.
// A module value has a type, a text and operators of its own; a module instance is a plain #instance that keeps
// most failures to itself.
#pragma once

#include <optional>

#include "interfaces/module/script_object.h"
#include "script/core/script_call.h"

namespace ruvi {

ScriptValue val_NewModuleValue(Ref<IZunMmXValue> object);
ScriptValue val_NewModuleInstance(Ref<IZunMmPropertyAccess> object);

// Null for any other kind of value.
IZunMmXValue* val_ToModuleValue(const ScriptValue& value);
IZunMmPropertyAccess* val_ToModuleInstance(const ScriptValue& value);
inline bool val_IsModuleValue(const ScriptValue& value) { return val_ToModuleValue(value) != nullptr; }
bool isModuleTransform(const ScriptValue& value);
// Whether a module value is of the kind asked, when it can say: one that no longer tells its kind, as a 3D object
// deleted from its world, may still answer this. None for any other kind of value, or when the object cannot say.
std::optional<bool> val_ModuleValueIsIlk(VmContext& vm, const ScriptValue& value, Symbol asked);

// Offers the call to a module's object in place of its receiver.
bool val_SendToModuleObject(ScriptCall& call, Ref<IZunMmPropertyAccess> object);

// Raises the script error that a failure maps to, and answers whether it was one.
bool raiseModuleFailure(VmContext& vm, ZunResult result, const ScriptValue& culprit = {});

// The call as a module's method receives it.
inline ZunMmCallInfo moduleCallOf(const ScriptCall& call) {
  return {.method = call.message, .args = call.arguments(), .result = kVoid};
}

}  // namespace ruvi
