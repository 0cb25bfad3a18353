// What a 3D member answers to its script methods and to the properties that live in its world. The member hands
// each call here; a method that is none of the member's world methods answers kErrNoSuchMethod, a property that is
// none of the world's kErrNoSuchProperty, so the member can go on with its own.
#pragma once

#include "3d/script/world/world_object.h"
#include "interfaces/module/script_object.h"

namespace ruvi {

// The receiver, the member, is the first argument.
ZunResult CallWorldMethod(CZun3dWorld& world, ZunMmCallInfo& call);

ZunResult GetWorldProperty(CZun3dWorld& world, Symbol name, ScriptValue& out);
ZunResult SetWorldProperty(CZun3dWorld& world, Symbol name, const ScriptValue& value);

// The save mode that a member's world keeps for its next save: 0 the file as loaded, 1 to 4 what the writer
// saves, as the constants saveOriginal to saveAll name them.
int32_t SaveModeOfSymbol(Symbol mode);
Symbol SymbolOfSaveMode(int32_t mode);

}  // namespace ruvi
