// The module whose classes give modules the sound channels and the cue points as components.
#pragma once

#include "interfaces/sound_access.h"
#include "registry/module.h"

namespace ruvi {

inline constexpr ZunID kSoundChannelsClassId = ZunID("9CEDF500-0274-11D5-BAE4-0090278ED13D");
inline constexpr ZunID kCuePointClassId = ZunID("20ED6770-5328-46AB-9AAC-C54D463EE818");

extern const ModuleRow kSoundAccessModule;

}  // namespace ruvi
