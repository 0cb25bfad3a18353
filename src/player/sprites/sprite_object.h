// The script values that stand for a sprite and for its channel. They hold only the number.
#pragma once

#include <optional>

#include "script/core/script_call.h"

namespace ruvi {

// `_movie.sprite` and its kin answer an object of this number, to be indexed.
inline constexpr int kAccessorNumber = -1;

ScriptValue obj_NewSpriteObject(int channel);
ScriptValue obj_NewChannelObject(int channel);
std::optional<int16_t> obj_SpriteNumFromValue(const ScriptValue& value);
// The function `sprite`.
ScriptValue bi_Sprite(ScriptCall& call);

// What `sprite(channel).name` does; false when there is no such property.
bool obj_SpriteProperty(VmContext& vm, int channel, bool isSet, Symbol name, ScriptValue& value);
// A cursor number, a member, or a list of a member and its mask. Channel 0 is the stage.
void setCursorFromValue(VmContext& vm, int channel, const ScriptValue& cursor);

}  // namespace ruvi
