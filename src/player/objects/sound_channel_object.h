// The script value that stands for a channel of the sound mixer.
#pragma once

#include <optional>

#include "script/core/script_call.h"

namespace ruvi {

ScriptValue obj_NewSoundChannelObject(int channel);
std::optional<int16_t> obj_SoundChannelNumFromValue(const ScriptValue& value);
// `sound` as a function.
ScriptValue bi_SoundChannel(ScriptCall& call);

// Fades from the channel's present volume; without `ticks`, for a time that depends on the tempo.
void fadeSoundChannel(VmContext& vm, int channel, bool in, std::optional<int64_t> ticks);

}  // namespace ruvi
