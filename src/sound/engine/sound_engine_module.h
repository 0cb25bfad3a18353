// The sound engine module: the output engine as a component class, which the channel manager finds in the registry by
// its name and priority.
#pragma once

#include "registry/module.h"

namespace ruvi {

inline constexpr ZunID kAudioEngineClassId = ZunID("E3400FAA-1E05-4013-8BEB-0C142E854CDE");
inline constexpr std::string_view kSoundEngineNameKey = "ZunSoundEngine_Name";
inline constexpr std::string_view kSoundEnginePriorityKey = "ZunSoundEngine_Priority";

extern const ModuleRow kSoundEngineModule;

}  // namespace ruvi
