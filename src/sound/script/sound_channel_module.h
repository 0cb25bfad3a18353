// The SoundChannel module: `sound(n)` gives scripts one object per sound channel and movie, which plays a queue of
// sounds on its channel with loops, fades, volume and pan.
#pragma once

#include "registry/module.h"

namespace ruvi {

inline constexpr ZunID kSoundScriptClassId = ZunID("D7D40F40-4AA3-11D3-8877-0090277204FA");
inline constexpr ZunID kSoundChannelClassId = ZunID("CC449F00-4B5C-11D3-B3BC-84E5F9000000");

extern const ModuleRow kSoundChannelModule;

}  // namespace ruvi
